#include "Erros.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Value, ToTextAndToInt64)
{
    struct Caso {
        Value valor;
        std::string texto;
        std::int64_t numero;
    };
    const Caso casos[] = {
        { Value(), "", 0 },
        { Value::null(), "", 0 },
        { Value(std::int32_t { -42 }), "-42", -42 },
        { Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
        { Value("0012"), "0012", 12 },
        { Value("+7"), "+7", 7 },
        { Value("-9223372036854775808"), "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.valor.toText(), c.texto);
        EXPECT_EQ(c.valor.toInt64(), c.numero) << c.texto;
    }
}

TEST(Value, TextsThatAreNotWholeNumbersFailWithTheConversionMessage)
{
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
