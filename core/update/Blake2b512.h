#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace zorbit::update {

// Unkeyed BLAKE2b with a 64-byte result, fed in pieces: the hash under every
// release signature. Every implementation gives the same bytes, so a
// signature made on one platform verifies on all; a build takes the fastest
// one it has.
class CBlake2b512 {
 public:
  CBlake2b512();
  ~CBlake2b512();
  CBlake2b512(const CBlake2b512&) = delete;
  CBlake2b512& operator=(const CBlake2b512&) = delete;

  void Update(const unsigned char* data, std::size_t size);
  // Ends the hash; call once.
  std::array<unsigned char, 64> Final();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace zorbit::update
