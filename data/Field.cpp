/*
 * Ties a typed accessor to one column of a data set and tests whether the server's column suits
 * it. check() finds the column and passes it to the subclass's mismatch(), whose non-empty text
 * becomes the error. No value is kept here: reads go back to the data set by column name, so it
 * must outlive the field.
 */
#include "Field.h"

#include "DataSet.h"
#include "Erros.h"

#include <algorithm>
#include <cctype>

Field::Field(DataSet& dataSet, std::string coluna)
    : dataSet_(dataSet)
    , coluna_(std::move(coluna))
{
}

void Field::check() const
{
    const auto& colunas = dataSet_.columns();
    const auto coluna = std::find_if(colunas.begin(), colunas.end(), [&](const Column& c) {
        // The length test comes first because std::equal reads as many characters of coluna_ as
        // c.name has.
        return c.name.size() == coluna_.size()
            && std::equal(c.name.begin(), c.name.end(), coluna_.begin(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    });
    if (coluna == colunas.end())
        throw ErroGeral(dataSet_.name() + ": Field '" + coluna_ + "' not found");
    if (const std::string erro = mismatch(*coluna); !erro.empty())
        throw ErroGeral(dataSet_.name() + ": " + erro);
}

Value Field::value() const
{
    return dataSet_.field(coluna_);
}

std::int32_t IntegerField::AsInteger() const
{
    // The narrowing relies on check() having accepted the column, since mismatch() demands
    // fitsInt32.
    return static_cast<std::int32_t>(value().toInt64());
}

std::string IntegerField::mismatch(const Column& coluna) const
{
    if (coluna.fitsInt32)
        return {};
    return "Type mismatch for field '" + coluna_ + "', expecting: Integer actual: " + coluna.typeName;
}

StringField::StringField(DataSet& dataSet, std::string coluna, unsigned long tamanho)
    : Field(dataSet, std::move(coluna))
    , tamanho_(tamanho)
{
}

std::string StringField::mismatch(const Column& coluna) const
{
    if (coluna.kind == Column::Kind::Text && !coluna.binary) {
        // A wider column passes: for 35, a width of 40 fits and 30 gives "expecting: 35 actual:
        // 30".
        if (coluna.widthInCharacters < tamanho_)
            return "Size mismatch for field '" + coluna_ + "', expecting: " + std::to_string(tamanho_)
                + " actual: " + std::to_string(coluna.widthInCharacters);
        return {};
    }
    return "Type mismatch for field '" + coluna_ + "', expecting: String actual: " + coluna.typeName;
}
