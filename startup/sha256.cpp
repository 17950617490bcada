/*
 * Computes SHA-256 incrementally, so a large file never has to be in memory whole. Bytes given to
 * add collect in a 64-byte buffer, and each full buffer is mixed into the eight state words by
 * compressBlock. finishHex pads the message through the same add and prints the state. The two
 * free functions wrap this sequence for a string and for a file, each with an object of its own.
 */
#include "startup/sha256.h"

#include <fstream>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> initialState{0x6a09e667, 0xbb67ae85, 0x3c6ef372,
                                                    0xa54ff53a, 0x510e527f, 0x9b05688c,
                                                    0x1f83d9ab, 0x5be0cd19};

// Count must lie between 1 and 31: a shift by 32 bits would be undefined.
constexpr std::uint32_t lf_rotateRight(std::uint32_t value, int count)
{
    return (value >> count) | (value << (32 - count));
}

} // namespace

Sha256::Sha256() : state_(initialState) {}

void Sha256::compressBlock(const std::uint8_t* block)
{
    // The block supplies the first 16 words, read big-endian whatever the machine's byte order;
    // the other 48 are derived from earlier words. Sums wrap modulo 2^32, as the algorithm
    // requires.
    std::array<std::uint32_t, 64> words{};
    for (std::size_t i = 0; i < 16; ++i)
        words[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
                   std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    for (std::size_t i = 16; i < 64; ++i) {
        const auto s0 = lf_rotateRight(words[i - 15], 7) ^ lf_rotateRight(words[i - 15], 18) ^
                        (words[i - 15] >> 3);
        const auto s1 = lf_rotateRight(words[i - 2], 17) ^ lf_rotateRight(words[i - 2], 19) ^
                        (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    // These are copies: state_ must keep its old value through the 64 rounds, because the result
    // is added to it at the end.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const auto s1 = lf_rotateRight(e, 6) ^ lf_rotateRight(e, 11) ^ lf_rotateRight(e, 25);
        const auto choice = (e & f) ^ (~e & g);
        const auto t1 = h + s1 + choice + roundConstants[i] + words[i];
        const auto s0 = lf_rotateRight(a, 2) ^ lf_rotateRight(a, 13) ^ lf_rotateRight(a, 22);
        const auto majority = (a & b) ^ (a & c) ^ (b & c);
        const auto t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> worked{a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i)
        state_[i] += worked[i];
}

void Sha256::add(std::string_view bytes)
{
    totalBytes_ += bytes.size();
    for (const char byte : bytes) {
        // The buffer is emptied as soon as it fills, so between calls buffered_ stays between 0
        // and 63.
        buffer_[buffered_++] = static_cast<std::uint8_t>(byte);
        if (buffered_ == buffer_.size()) {
            compressBlock(buffer_.data());
            buffered_ = 0;
        }
    }
}

std::string Sha256::finishHex()
{
    // Taken before the padding is added, since add counts those bytes in totalBytes_ too.
    const std::uint64_t totalBits = totalBytes_ * 8;
    std::string padding(1, '\x80');
    // The marker byte, the zeros and the 8 length bytes must end exactly on a block boundary. With
    // 3 bytes buffered, 52 zeros give 3 + 1 + 52 + 8 = 64; with 60 buffered the length no longer
    // fits, and 59 zeros give 128, two blocks.
    padding.append((buffered_ < 56 ? 55 : 119) - buffered_, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        padding.push_back(static_cast<char>((totalBits >> shift) & 0xff));
    add(padding);
    std::string hex;
    for (const auto word : state_)
        hex += fmt::format("{:08x}", word);
    return hex;
}

std::string gf_sha256Hex(std::string_view bytes)
{
    Sha256 digest;
    digest.add(bytes);
    return digest.finishHex();
}

std::optional<std::string> gf_fileSha256Hex(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256 digest;
    std::vector<char> chunk(1 << 16);
    // The last, shorter chunk makes read fail yet leaves gcount above zero, so it is still added;
    // the next attempt reads nothing and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        digest.add(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    // Reaching the end sets only the eof and fail bits; bad means a real read error, and a digest
    // of part of the file must not be returned.
    if (in.bad())
        return std::nullopt;
    return digest.finishHex();
}
