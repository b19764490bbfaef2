/*
 * Tests the shell's DES code at two levels: des::encrypt and des::decrypt on raw blocks under a
 * given key, and Encipher, Decipher and CipherKey, which turn text into NUL-padded UTF-8 and
 * encipher it under a key derived from an eight-byte constant. That constant comes from the
 * settings store when a valid one is stored there, otherwise from BuiltInCipherConstant. The last
 * test writes and then deletes that setting, so the key other tests see depends on its removal.
 */
#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"
#include "shell/Des.h"

#include <QtTest>

class TestDes : public QObject {
    Q_OBJECT
private slots:
    void knownAnswers_data()
    {
        // Key, plaintext and ciphertext are hex, and each row must hold in both directions, one
        // block at a time.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("textbook") << QByteArray("133457799BBCDFF1")
                                  << QByteArray("0123456789ABCDEF")
                                  << QByteArray("85E813540F0AB405");
        QTest::newRow("now is t") << QByteArray("0123456789ABCDEF")
                                  << QByteArray("4E6F772069732074")
                                  << QByteArray("3FA40E8A984D4815");
        QTest::newRow("zero result")
            << QByteArray("0E329232EA6D0D73") << QByteArray("8787878787878787")
            << QByteArray("0000000000000000");
        QTest::newRow("initial permutation 1")
            << QByteArray("0101010101010101") << QByteArray("95F8A5E5DD31D900")
            << QByteArray("8000000000000000");
        QTest::newRow("initial permutation 2")
            << QByteArray("0101010101010101") << QByteArray("DD7F121CA5015619")
            << QByteArray("4000000000000000");
        QTest::newRow("variable key")
            << QByteArray("8001010101010101") << QByteArray("0000000000000000")
            << QByteArray("95A8D72813DAA94D");
        QTest::newRow("substitution")
            << QByteArray("7CA110454A1A6E57") << QByteArray("01A1D6D039776742")
            << QByteArray("690F5B0D9A26939B");
    }

    void knownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const QByteArray k = QByteArray::fromHex(key);
        // toHex gives lowercase, so the result is upper-cased before comparing with the table.
        QCOMPARE(des::encrypt(k, QByteArray::fromHex(plain)).toHex().toUpper(), cipher);
        QCOMPARE(des::decrypt(k, QByteArray::fromHex(cipher)).toHex().toUpper(), plain);
    }

    void blocksArePaddedAndIndependent()
    {
        const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
        const QByteArray one = QByteArray::fromHex("0123456789ABCDEF");
        // Two equal blocks give two equal cipher blocks, so each block is enciphered on its own
        // with no chaining between them.
        const QByteArray twice = des::encrypt(key, one + one);
        QCOMPARE(twice.toHex().toUpper(), QByteArray("85E813540F0AB40585E813540F0AB405"));
        // Input shorter than a block is padded with zero bytes: "ab" enciphers exactly like ab
        // followed by six NULs.
        const QByteArray shortBlock = des::encrypt(key, QByteArray("ab"));
        QCOMPARE(shortBlock, des::encrypt(key, QByteArray("ab\0\0\0\0\0\0", 8)));
    }

    void encipherSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        // Sizes are the UTF-8 length rounded up to whole 8-byte blocks, and empty text gives no
        // blocks.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one") << QStringLiteral("a") << 8;
        QTest::newRow("eight") << QStringLiteral("abcdefgh") << 8;
        QTest::newRow("nine") << QStringLiteral("abcdefghi") << 16;
        // Cyrillic letters take two bytes each.
        QTest::newRow("cyrillic") << QStringLiteral("Пароль") << 16;
    }

    void encipherSizes()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        const QByteArray data = Encipher(text);
        QCOMPARE(data.size(), size);
        // Decipher does not strip the padding: the plain bytes keep the full block size, with NULs
        // after the text.
        const QByteArray plain = Decipher(data);
        QCOMPARE(plain.size(), size);
        const QByteArray bytes = text.toUtf8();
        QCOMPARE(plain.left(bytes.size()), bytes);
        QCOMPARE(plain.mid(bytes.size()), QByteArray(size - bytes.size(), '\0'));
    }

    void nineBytesComeBackWithSevenNuls()
    {
        const QByteArray plain = Decipher(Encipher(QStringLiteral("123456789")));
        QCOMPARE(plain, QByteArray("123456789\0\0\0\0\0\0\0", 16));
        // The cipher text must differ from the padded plain text, so the bytes were transformed,
        // not just padded.
        QVERIFY(Encipher(QStringLiteral("123456789")) != QByteArray("123456789\0\0\0\0\0\0\0", 16));
    }

    void keyIsSymmetric()
    {
        // CipherKeyFrom XORs byte k of the constant with byte 7 - k, e.g. key[0] = 'a' ^ 'h' =
        // key[7], so the key reads the same from both ends.
        const QByteArray key = CipherKeyFrom("abcdefgh");
        QCOMPARE(key.size(), 8);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(key[k], char(QByteArray("abcdefgh")[k] ^ QByteArray("abcdefgh")[7 - k]));
            QCOMPARE(key[k], key[7 - k]);
        }
        // With no constant stored in settings, CipherKey uses BuiltInCipherConstant.
        QCOMPARE(CipherKey(), CipherKeyFrom(BuiltInCipherConstant));
    }

    void keyConstantFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("constant");
        // A stored constant is used only when its UTF-8 form is exactly eight bytes; otherwise the
        // built-in constant stays.
        QTest::newRow("eight bytes") << QStringLiteral("Zx9!Qw3$") << QByteArray("Zx9!Qw3$");
        QTest::newRow("too short") << QStringLiteral("short") << QByteArray(BuiltInCipherConstant);
        QTest::newRow("too long") << QStringLiteral("far too long")
                                  << QByteArray(BuiltInCipherConstant);
        // Eight Cyrillic letters are sixteen bytes.
        QTest::newRow("eight letters, sixteen bytes")
            << QStringLiteral("абвгдежз") << QByteArray(BuiltInCipherConstant);
    }

    void keyConstantFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, constant);
        const QString text = QStringLiteral("Provider=SQLite;");
        // Enciphered under the key in force before the setting is written, for comparison below.
        const QByteArray before = Encipher(text);
        {
            // The inner scope ends this store before CipherKey reads the setting.
            RegistryStore store;
            QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Connect"), true));
            store.writeString(QStringLiteral("CipherConstant"), stored);
        }
        // CipherKey picks up the value just written, with no restart.
        QCOMPARE(CipherKey(), CipherKeyFrom(constant));
        // text.size() equals its byte count because the text is ASCII.
        QCOMPARE(Decipher(Encipher(text)).left(text.size()), text.toUtf8());
        // The ciphertext changes exactly when the constant differs from the built-in one.
        QCOMPARE(Encipher(text) == before, constant == QByteArray(BuiltInCipherConstant));
        RegistryStore store;
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Connect"), true));
        // Deleting the value restores the built-in key for later rows and tests.
        store.deleteValue(QStringLiteral("CipherConstant"));
    }
};
LUMBREL_TEST(TestDes)
#include "tst_des.moc"
