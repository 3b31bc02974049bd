#pragma once

#include "Connection.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A named, buffered result with a cursor. Fields of a closed data set read as empty;
// moving it fails with "<name>: Cannot perform this operation on a closed dataset".
class DataSet {
public:
    explicit DataSet(std::string nome, Connection* conexao = nullptr);
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    void setSQL(std::string sql) { sql_ = std::move(sql); }
    const std::string& name() const { return nome_; }
    const std::string& sql() const { return sql_; }
    // ":nome" markers in the statement are sent as bound text parameters.
    void setParam(const std::string& nome, std::string valorTexto);

    void open();
    void close();
    void refresh();
    bool isOpen() const { return aberto_; }

    void first();
    void next();
    bool eof() const;
    std::size_t recordCount() const { return aberto_ ? linhas_.size() : 0; }

    // The current row's column, by name without regard to case.
    Value field(std::string_view coluna) const;
    // The current row's column by position.
    Value fieldAt(std::size_t indice) const;
    const std::vector<Column>& columns() const { return colunas_; }

private:
    void requireOpen() const;
    ResultRows run() const;
    int columnIndex(std::string_view coluna) const;

    std::string nome_;
    Connection* conexao_;
    std::string sql_;
    std::vector<std::pair<std::string, std::string>> parametros_;

    bool aberto_ = false;
    std::vector<Column> colunas_;
    std::vector<std::vector<Value>> linhas_;
    std::size_t atual_ = 0;
};
