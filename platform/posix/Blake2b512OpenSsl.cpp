// OpenSSL's BLAKE2b, where the transfers already load libcrypto: it hashes
// a release file in about half the processor time of libsodium's here, and
// the hash runs beside every download. A system whose OpenSSL offers no
// BLAKE2b (a FIPS-only configuration) gets libsodium's.
#include <openssl/evp.h>
#include <sodium.h>

#include "core/update/Blake2b512.h"

namespace zorbit::update {

struct CBlake2b512::State {
  struct Free {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context;
  crypto_generichash_state fallback;
};

CBlake2b512::CBlake2b512() : m_state(std::make_unique<State>()) {
  m_state->context.reset(EVP_MD_CTX_new());
  if (m_state->context && EVP_DigestInit_ex(m_state->context.get(), EVP_blake2b512(), nullptr) == 1) return;
  m_state->context.reset();
  // Picks the fastest compression for this processor; the result is the same.
  [[maybe_unused]] const int started = sodium_init();
  crypto_generichash_init(&m_state->fallback, nullptr, 0, crypto_generichash_BYTES_MAX);
}

CBlake2b512::~CBlake2b512() = default;

void CBlake2b512::Update(const unsigned char* data, std::size_t size) {
  if (m_state->context)
    EVP_DigestUpdate(m_state->context.get(), data, size);
  else
    crypto_generichash_update(&m_state->fallback, data, size);
}

std::array<unsigned char, 64> CBlake2b512::Final() {
  std::array<unsigned char, 64> digest{};
  unsigned int size = 0;
  if (m_state->context)
    EVP_DigestFinal_ex(m_state->context.get(), digest.data(), &size);
  else
    crypto_generichash_final(&m_state->fallback, digest.data(), digest.size());
  return digest;
}

}  // namespace zorbit::update
