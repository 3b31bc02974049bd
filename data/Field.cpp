#include "Field.h"

#include "DataSet.h"

Field::Field(DataSet& dataSet, std::string coluna)
    : dataSet_(dataSet)
    , coluna_(std::move(coluna))
{
    dataSet_.declare(*this);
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
    switch (coluna.tipo) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
        return {};
    case MYSQL_TYPE_LONG:
        if (!coluna.isUnsigned())
            return {};
        break;
    default:
        break;
    }
    return "Type mismatch for field '" + coluna_ + "', expecting: Integer actual: " + coluna.nomeDoTipo();
}

StringField::StringField(DataSet& dataSet, std::string coluna, unsigned long tamanho)
    : Field(dataSet, std::move(coluna))
    , tamanho_(tamanho)
{
}

std::string StringField::mismatch(const Column& coluna) const
{
    switch (coluna.tipo) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        if (coluna.binario)
            break;
        if (coluna.larguraEmCaracteres < tamanho_)
            return "Size mismatch for field '" + coluna_ + "', expecting: " + std::to_string(tamanho_)
                + " actual: " + std::to_string(coluna.larguraEmCaracteres);
        return {};
    default:
        break;
    }
    return "Type mismatch for field '" + coluna_ + "', expecting: String actual: " + coluna.nomeDoTipo();
}
