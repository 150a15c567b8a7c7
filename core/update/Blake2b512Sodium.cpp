// The portable implementation: libsodium's, on every platform it builds for.
#include <sodium.h>

#include "Blake2b512.h"

namespace zorbit::update {

struct CBlake2b512::State {
  crypto_generichash_state hash;
};

CBlake2b512::CBlake2b512() : m_state(std::make_unique<State>()) {
  // Picks the fastest compression for this processor; the result is the same.
  [[maybe_unused]] const int started = sodium_init();
  crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

CBlake2b512::~CBlake2b512() = default;

void CBlake2b512::Update(const unsigned char* data, std::size_t size) {
  crypto_generichash_update(&m_state->hash, data, size);
}

std::array<unsigned char, 64> CBlake2b512::Final() {
  std::array<unsigned char, 64> digest{};
  crypto_generichash_final(&m_state->hash, digest.data(), digest.size());
  return digest;
}

}  // namespace zorbit::update
