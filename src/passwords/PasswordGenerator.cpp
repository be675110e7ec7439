#include "passwords/PasswordGenerator.h"

#include "common/QuorvelError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/random.h>

namespace quorvel::passwords {

namespace {

constexpr int PasswordLength = 8;
constexpr std::uint32_t NumericPasswordCount = 100'000'000;

void fillFromSystemRandom(void* buffer, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // Flags 0: the urandom pool, which only blocks until the kernel has first been seeded at boot.
        const ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw QuorvelError(QStringLiteral("The system's random source could not be read: %1")
                                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

// A draw from 0 to bound - 1 with every value equally likely. Taking a 32-bit word modulo the bound would
// favour the low values, so the words below 2^32 mod bound are thrown away: what remains is a whole number
// of copies of the range.
std::uint32_t uniformBelow(std::uint32_t bound)
{
    const std::uint32_t rejectBelow = (0u - bound) % bound;
    for (;;) {
        std::uint32_t word = 0;
        fillFromSystemRandom(&word, sizeof word);
        if (word >= rejectBelow) {
            return word % bound;
        }
    }
}

template <typename InClass> bool anyCharacter(QStringView text, InClass inClass)
{
    for (const QChar c : text) {
        if (inClass(c.unicode())) {
            return true;
        }
    }
    return false;
}

} // namespace

QString RandomPassword()
{
    QString password;
    password.reserve(PasswordLength);
    for (int i = 0; i < PasswordLength; ++i) {
        const auto position = uniformBelow(static_cast<std::uint32_t>(PasswordAlphabet.size()));
        password.append(PasswordAlphabet.at(static_cast<qsizetype>(position)));
    }
    return password;
}

bool HasDigit(QStringView text)
{
    return anyCharacter(text, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool HasUpperCase(QStringView text)
{
    return anyCharacter(text, [](char16_t c) { return c >= u'A' && c <= u'Z'; });
}

bool HasLowerCase(QStringView text)
{
    return anyCharacter(text, [](char16_t c) { return c >= u'a' && c <= u'z'; });
}

bool HasSpecialCharacter(QStringView text)
{
    return anyCharacter(text, [](char16_t c) { return SpecialCharacters.contains(QChar(c)); });
}

QString GeneratePassword()
{
    for (;;) {
        QString candidate = RandomPassword();
        if (HasDigit(candidate) && HasUpperCase(candidate) && HasLowerCase(candidate) &&
            HasSpecialCharacter(candidate)) {
            return candidate;
        }
    }
}

quint32 NumericPassword()
{
    return uniformBelow(NumericPasswordCount);
}

} // namespace quorvel::passwords
