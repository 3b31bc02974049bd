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
        return c.nome.size() == coluna_.size()
            && std::equal(c.nome.begin(), c.nome.end(), coluna_.begin(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    });
    if (coluna == colunas.end())
        throw ErroGeral(dataSet_.nome() + ": Field '" + coluna_ + "' not found");
    if (const std::string erro = mismatch(*coluna); !erro.empty())
        throw ErroGeral(dataSet_.nome() + ": " + erro);
}

Value Field::value() const
{
    return dataSet_.field(coluna_);
}

std::int32_t IntegerField::AsInteger() const
{
    return static_cast<std::int32_t>(value().toInt64());
}

std::string IntegerField::mismatch(const Column& coluna) const
{
    if (coluna.inteiroDe32Bits)
        return {};
    return "Type mismatch for field '" + coluna_ + "', expecting: Integer actual: " + coluna.nomeDoTipo;
}

StringField::StringField(DataSet& dataSet, std::string coluna, unsigned long tamanho)
    : Field(dataSet, std::move(coluna))
    , tamanho_(tamanho)
{
}

std::string StringField::mismatch(const Column& coluna) const
{
    if (coluna.tipo == Column::Tipo::Texto && !coluna.binario) {
        if (coluna.larguraEmCaracteres < tamanho_)
            return "Size mismatch for field '" + coluna_ + "', expecting: " + std::to_string(tamanho_)
                + " actual: " + std::to_string(coluna.larguraEmCaracteres);
        return {};
    }
    return "Type mismatch for field '" + coluna_ + "', expecting: String actual: " + coluna.nomeDoTipo;
}
