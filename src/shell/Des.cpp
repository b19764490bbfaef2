/*
 * Implements DES block by block and wraps it in electronic-codebook encryption of byte arrays,
 * with the key used for stored connection strings. crypt takes a block through the initial
 * permutation, sixteen feistel rounds with subkeys built from the key, and the final permutation.
 * cryptAll cuts data into 8-byte blocks for crypt. CipherKey derives the 8-byte key from a
 * settings value or from the built-in constant. Encipher and Decipher pass that key to
 * des::encrypt and des::decrypt.
 */
#include "Des.h"

#include "platform/settings/RegistryStore.h"

#include <array>

namespace {

// Tables of FIPS 46; entries are bit numbers counted from 1 at the most significant bit.
constexpr std::array<int, 64> IP = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Applied last, to the joined halves after the sixteen rounds.
constexpr std::array<int, 64> FP = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens a 32-bit half to the 48 bits that feistel mixes with a subkey.
constexpr std::array<int, 48> E = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                   12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                   22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// Reorders the 32 bits that the eight boxes produce.
constexpr std::array<int, 32> P = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Selects 56 of the 64 key bits, which subkeys splits into C and D.
constexpr std::array<int, 56> PC1 = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                     10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                     63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                     14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks the 48 bits of each subkey from the rotated 56.
constexpr std::array<int, 48> PC2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left-rotation count for each round. The counts sum to 28, so C and D are back in their starting
// position after round 16.
constexpr std::array<int, 16> Shifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Eight boxes of 64 four-bit values; feistel reads each box as four rows of sixteen.
constexpr int S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Picks the bits named by the table out of an input of `inputBits` bits.
template <std::size_t N>
std::uint64_t permute(std::uint64_t input, int inputBits, const std::array<int, N> &table)
{
    std::uint64_t out = 0;
    for (int position : table)
        out = (out << 1) | ((input >> (inputBits - position)) & 1u);
    return out;
}

std::array<std::uint64_t, 16> subkeys(std::uint64_t key)
{
    const std::uint64_t cd = permute(key, 64, PC1);
    // C is the upper 28 and D the lower 28 of the 56 bits that PC1 selects.
    std::uint32_t c = std::uint32_t(cd >> 28) & 0x0FFFFFFF;
    std::uint32_t d = std::uint32_t(cd) & 0x0FFFFFFF;
    std::array<std::uint64_t, 16> keys{};
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < Shifts[round]; ++s) {
            // Rotates left within 28 bits: bit 27 re-enters at bit 0, and the mask clears anything
            // shifted above.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        keys[round] = permute((std::uint64_t(c) << 28) | d, 56, PC2);
    }
    return keys;
}

std::uint32_t feistel(std::uint32_t right, std::uint64_t subkey)
{
    const std::uint64_t x = permute(right, 32, E) ^ subkey;
    std::uint32_t out = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 takes the top six of the 48 bits (shift 42), and box 7 the lowest six.
        const int six = int((x >> (42 - 6 * box)) & 0x3F);
        // The outer two bits pick the row and the middle four the column. Six bits 0b100001 give
        // row 3, column 0, entry 48.
        const int row = ((six & 0x20) >> 4) | (six & 1);
        const int column = (six >> 1) & 0x0F;
        out = (out << 4) | std::uint32_t(S[box][row * 16 + column]);
    }
    return std::uint32_t(permute(out, 32, P));
}

std::uint64_t crypt(std::uint64_t key, std::uint64_t block, bool decrypt)
{
    const auto keys = subkeys(key);
    const std::uint64_t ip = permute(block, 64, IP);
    std::uint32_t left = std::uint32_t(ip >> 32);
    std::uint32_t right = std::uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        // Decryption runs the same rounds with the subkeys in reverse order.
        const std::uint32_t next = left ^ feistel(right, keys[decrypt ? 15 - round : round]);
        left = right;
        right = next;
    }
    // Putting right above left undoes the last round's swap before the final permutation.
    return permute((std::uint64_t(right) << 32) | left, 64, FP);
}

QByteArray cryptAll(const QByteArray &key, const QByteArray &data, bool decrypt)
{
    // The key is cut or NUL-padded to 8 bytes; a 5-byte key gets three NULs.
    QByteArray padded = key.left(8);
    padded.append(8 - padded.size(), '\0');
    const std::uint64_t k = des::toBlock(padded.constData());
    QByteArray out;
    out.reserve((data.size() + 7) / 8 * 8);
    // 13 bytes of data make two blocks, the second padded with three NULs. So 16 bytes come out,
    // and decryption gives the NULs back as data.
    for (qsizetype at = 0; at < data.size(); at += 8) {
        QByteArray piece = data.mid(at, 8);
        piece.append(8 - piece.size(), '\0');
        char result[8];
        des::fromBlock(crypt(k, des::toBlock(piece.constData()), decrypt), result);
        out.append(result, 8);
    }
    return out;
}

} // namespace

namespace des {

std::uint64_t encryptBlock(std::uint64_t key, std::uint64_t block)
{
    return crypt(key, block, false);
}

std::uint64_t decryptBlock(std::uint64_t key, std::uint64_t block)
{
    return crypt(key, block, true);
}

// bytes[0] lands in the most significant byte, the same order fromBlock writes back.
std::uint64_t toBlock(const char *bytes)
{
    std::uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | static_cast<unsigned char>(bytes[i]);
    return block;
}

void fromBlock(std::uint64_t block, char *bytes)
{
    for (int i = 7; i >= 0; --i) {
        bytes[i] = char(block & 0xFF);
        block >>= 8;
    }
}

QByteArray encrypt(const QByteArray &key, const QByteArray &data)
{
    return cryptAll(key, data, false);
}

QByteArray decrypt(const QByteArray &key, const QByteArray &data)
{
    return cryptAll(key, data, true);
}

} // namespace des

const char *const BuiltInCipherConstant = "k7Vq2#Lm";

QByteArray CipherKeyFrom(const QByteArray &constant)
{
    QByteArray key(8, '\0');
    // The length test sits in the loop condition, so a constant is mixed only when it has exactly
    // 8 bytes. Byte k and byte 7-k come out equal, since both are constant[k] ^ constant[7-k].
    for (int k = 0; k < 8 && constant.size() == 8; ++k)
        key[k] = char(constant[k] ^ constant[7 - k]);
    return key;
}

QByteArray CipherKey()
{
    QByteArray constant(BuiltInCipherConstant);
    try {
        RegistryStore store;
        // A missing key or value keeps the built-in constant.
        if (store.openKeyReadOnly(QStringLiteral("\\Software\\Veltar\\Connect")) &&
            store.valueExists(QStringLiteral("CipherConstant"))) {
            const QByteArray stored = store.readString(QStringLiteral("CipherConstant")).toUtf8();
            // The length is counted in UTF-8 bytes. Eight characters with one non-ASCII among them
            // exceed 8 bytes and are ignored.
            if (stored.size() == 8)
                constant = stored;
        }
    } catch (const RegistryError &) {
        // A value of another type: the built-in constant stays.
    }
    return CipherKeyFrom(constant);
}

QByteArray Encipher(const QString &text)
{
    // The key is derived anew on each call, so a changed setting applies to the next call.
    return des::encrypt(CipherKey(), text.toUtf8());
}

QByteArray Decipher(const QByteArray &data)
{
    return des::decrypt(CipherKey(), data);
}
