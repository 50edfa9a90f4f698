/*
 * Feeds one table of texts to two text-to-integer conversions and compares what each gives, a
 * number or nothing, with the row's two expectations. A row holds the text once and both results
 * side by side, so the same input always goes through both functions. The rows agree everywhere
 * except on texts that begin with "0x" or "0X", which the second conversion alone accepts.
 */
#include "core/Entier.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

using zelvane::ConvertirEntier;
using zelvane::ConvertirEntierIni;

namespace {

struct Cas {
    const char16_t* texte;
    std::optional<int> standard; // ConvertirEntier
    std::optional<int> ini;      // ConvertirEntierIni
};

// GoogleTest finds this overload through the type's namespace and shows the text of a failing row,
// where it would otherwise dump the struct's bytes.
void PrintTo(const Cas& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.texte).toStdString() << '"';
}

class ConversionEntier : public testing::TestWithParam<Cas> {};

TEST_P(ConversionEntier, DonneLaValeurOuRien) {
    const Cas& c = GetParam();
    EXPECT_EQ(ConvertirEntier(QStringView(c.texte)), c.standard);
    EXPECT_EQ(ConvertirEntierIni(QStringView(c.texte)), c.ini);
}

constexpr std::nullopt_t rien = std::nullopt;

// "$FFFFFFFF" fills 32 bits and reads as -1, while "$100000000" needs a 33rd bit and gives
// nothing. The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit an int before
// the minus applies.
INSTANTIATE_TEST_SUITE_P(
    Cas, ConversionEntier,
    testing::Values(
        // decimal, signs and leading blanks
        Cas{u"0", 0, 0}, Cas{u"50", 50, 50}, Cas{u"-5", -5, -5}, Cas{u"+7", 7, 7},
        Cas{u"007", 7, 7}, Cas{u"  12", 12, 12}, Cas{u"\t-3", -3, -3},
        Cas{u"12 ", rien, rien}, // nothing may follow the digits
        Cas{u"1 2", rien, rien}, Cas{u"- 5", rien, rien}, Cas{u"--5", rien, rien},
        Cas{u"", rien, rien}, Cas{u"   ", rien, rien}, Cas{u"-", rien, rien}, Cas{u"+", rien, rien},
        Cas{u"abc", rien, rien}, Cas{u"5a", rien, rien}, Cas{u"1.5", rien, rien},
        Cas{u"\u0661", rien, rien}, // digits are ASCII only
        // the 32-bit range, exactly
        Cas{u"2147483647", 2147483647, 2147483647}, Cas{u"2147483648", rien, rien},
        Cas{u"-2147483648", -2147483647 - 1, -2147483647 - 1}, Cas{u"-2147483649", rien, rien},
        Cas{u"99999999999999999999999999", rien, rien}, Cas{u"00000000000000000000000042", 42, 42},
        // "$" hexadecimal: a 32-bit pattern
        Cas{u"$FF", 255, 255}, Cas{u"$ff", 255, 255}, Cas{u" $10", 16, 16}, Cas{u"-$10", -16, -16},
        Cas{u"$FFFFFF", 16777215, 16777215}, Cas{u"$7FFFFFFF", 2147483647, 2147483647},
        Cas{u"$FFFFFFFF", -1, -1}, Cas{u"$100000000", rien, rien}, Cas{u"$", rien, rien},
        Cas{u"$G", rien, rien}, Cas{u"$-1", rien, rien},
        // "0x" only in the configuration file's form, and only beyond 2 characters
        Cas{u"0xFF", rien, 255}, Cas{u"0XfF", rien, 255}, Cas{u"0x", rien, rien},
        Cas{u"0x0", rien, 0}, Cas{u"0x-5", rien, rien}, Cas{u" 0xFF", rien, rien},
        Cas{u"-0xFF", rien, rien}, Cas{u"0xFFFFFFFF", rien, -1}, Cas{u"0x1FFFFFFFF", rien, rien}));

} // namespace
