#pragma once

#include "Connection.h"

#include <cstdint>
#include <string>

class DataSet;

// A typed field of a data set. check(), once the data set is open, checks that the server's
// column has a compatible type, and fails naming the field otherwise.
class Field {
public:
    Field(DataSet& dataSet, std::string coluna);
    virtual ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& columnName() const { return coluna_; }
    Value value() const;
    std::string AsString() const { return value().toText(); }
    void check() const;

    // Empty text when the column fits; otherwise what is wrong with it.
    virtual std::string mismatch(const Column& coluna) const = 0;

protected:
    DataSet& dataSet_;
    std::string coluna_;
};

class IntegerField : public Field {
public:
    using Field::Field;
    // 0 on a closed data set or when there is no row.
    std::int32_t AsInteger() const;
    std::string mismatch(const Column& coluna) const override;
};

class StringField : public Field {
public:
    StringField(DataSet& dataSet, std::string coluna, unsigned long tamanho);
    std::string mismatch(const Column& coluna) const override;

private:
    unsigned long tamanho_;
};
