// Fuzz target: the bounds-checked reader and writer driven by a stream of operations. The
// first 16 bytes of the input choose the operations, the rest is the datagram being read.
// No read may leave the bytes, a failed read yields zeros, and a writer never grows past
// one datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t nops = size < 16 ? size : 16;
  const uint8_t* ops = data;
  BufR r(data + nops, static_cast<int>(size - nops));
  BufW w;
  for (size_t i = 0; i < nops; i++) {
    const bool wasOk = r.ok;
    const int before = r.pos;
    uint64_t got = 0;
    const int arg = ops[i] >> 3;
    switch (ops[i] & 7) {
      case 0: got = r.U8(); break;
      case 1: got = r.U16(); break;
      case 2: got = r.U32(); break;
      case 3: {
        float f = r.F32();
        std::memcpy(&got, &f, 4);
        break;
      }
      case 4: {
        double d = r.F64();
        std::memcpy(&got, &d, 8);
        break;
      }
      case 5: {
        char text[32];
        r.Text(text, arg + 1);
        if (text[arg] != 0) std::abort();
        break;
      }
      case 6: {
        uint8_t b[32];
        r.Bytes(b, arg);
        break;
      }
      default: {
        // The writer: header, then a run of bytes that may or may not fit.
        w.Header(ops[i]);
        uint8_t fill[kMaxDatagram + 64] = {};
        int n = arg * 50;
        w.Bytes(fill, n);
        if (w.len > kMaxDatagram || w.ok != (kHeaderSize + n <= kMaxDatagram)) std::abort();
        break;
      }
    }
    if (r.pos < before || r.pos > r.size) std::abort();
    if (wasOk && !r.ok && r.pos != r.size) std::abort();
    // Once a read has failed, every number read is 0.
    if (!r.ok && (ops[i] & 7) < 5 && got != 0) std::abort();
  }
  return 0;
}
