/*
 * Checks how a Value turns into text and into a 64-bit integer, and the conversion error for texts
 * that are not whole numbers in range.
 */
#include "Casos.h"
#include "Erros.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Caso {
    const char* descricao;
    Value valor;
    std::string texto;
    std::int64_t numero;
};

// An empty or null Value counts as 0, unlike the empty text, which fails in the last test. Text is
// kept as written: "0012" stays "0012" while its number is 12.
const Caso kValores[] = {
    { "empty", Value(), "", 0 },
    { "null", Value::null(), "", 0 },
    { "int32", Value(std::int32_t { -42 }), "-42", -42 },
    { "int64 max", Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807",
        std::numeric_limits<std::int64_t>::max() },
    { "leading zeros", Value("0012"), "0012", 12 },
    { "plus sign", Value("+7"), "+7", 7 },
    { "int64 min", Value("-9223372036854775808"), "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
};

class ValueComoTexto : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST_P(ValueComoTexto, ToTextAndToInt64)
{
    const Caso& c = GetParam();
    EXPECT_EQ(c.valor.toText(), c.texto);
    EXPECT_EQ(c.valor.toInt64(), c.numero) << c.texto;
}

INSTANTIATE_TEST_SUITE_P(, ValueComoTexto, ::testing::ValuesIn(kValores), PelaDescricao());

TEST(Value, TextsThatAreNotWholeNumbersFailWithTheConversionMessage)
{
    // 9223372036854775808 is one above the largest 64-bit integer and -9223372036854775809 one
    // below the smallest; both must fail rather than wrap around or stop at the limit.
    for (const std::string texto : { "", "12x", "1234.0", " 12", "12 ", "-", "+-1", "--1", "1e3",
             "9223372036854775808", "-9223372036854775809", "99999999999999999999" }) {
        try {
            (void)Value(texto).toInt64();
            ADD_FAILURE() << "accepted '" << texto << "'";
        } catch (const ErroConversao& e) {
            EXPECT_EQ(std::string(e.what()), "'" + texto + "' is not a valid integer value");
        }
    }
}
