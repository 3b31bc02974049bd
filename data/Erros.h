#pragma once

// The conversion error, which the settings file's scrambler raises too.
#include "ErroConversao.h"

#include <stdexcept>
#include <string>

// The general error of the data operations: it carries a message and nothing else.
class ErroGeral : public std::runtime_error {
public:
    explicit ErroGeral(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

// An error that the client library or the server reported, with its number.
class ErroDoServidor : public ErroGeral {
public:
    ErroDoServidor(unsigned codigo, const std::string& mensagem) : ErroGeral(mensagem), codigo_(codigo) {}
    unsigned codigo() const { return codigo_; }
    // The statement named a table that does not exist.
    bool TabelaInexistente() const;
    // The account lacks the right for what the statement does.
    bool AcessoNegado() const;
    // The login was refused, or the account lacks a right.
    bool SemPermissao() const;
    // The link was lost, or no link could be made.
    bool SemLigacao() const;
    // A lock the statement waited on was not granted in time, or the wait was a deadlock.
    bool EsperaPorTrava() const;
    // A locking read found its row changed since the transaction's first read (MariaDB's
    // snapshot isolation refuses to lock it then).
    bool LinhaMudou() const;

private:
    unsigned codigo_;
};
