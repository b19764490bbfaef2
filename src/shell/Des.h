#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// DES (FIPS 46, standard tables) in electronic-codebook mode, used to keep stored connection
// strings out of plain sight. The most significant bit of the first byte is DES bit 1.
namespace des {

// One 64-bit block with a 64-bit key (parity bits ignored).
std::uint64_t encryptBlock(std::uint64_t key, std::uint64_t block);
std::uint64_t decryptBlock(std::uint64_t key, std::uint64_t block);

// Big-endian conversion between 8 bytes and a block.
std::uint64_t toBlock(const char *bytes);
void fromBlock(std::uint64_t block, char *bytes);

// Each 8-byte block on its own; a short last block is padded with NUL bytes.
QByteArray encrypt(const QByteArray &key, const QByteArray &data);
QByteArray decrypt(const QByteArray &key, const QByteArray &data);

} // namespace des

// The constant behind CipherKey when the settings hold none: "CipherConstant" (text, exactly
// 8 bytes) under \Software\Veltar\Connect replaces it.
extern const char *const BuiltInCipherConstant;

// Byte k is the exclusive-or of characters k and 7-k of an 8-byte constant.
QByteArray CipherKeyFrom(const QByteArray &constant);
// The key from the setting, or from the built-in constant.
QByteArray CipherKey();

// UTF-8 bytes of the text, enciphered; empty text gives empty data.
QByteArray Encipher(const QString &text);
// Deciphered bytes, padding NULs included.
QByteArray Decipher(const QByteArray &data);
