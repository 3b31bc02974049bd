#pragma once

// The conversion error, which the settings file's scrambler raises too.
#include "ErroConversao.h"

#include <stdexcept>
#include <string>

// What kind of error it is, as a run's record and report name it: what the support does next
// depends on it.
enum class TipoDoErro {
    Nenhum,
    SemLigacao,     // the link was lost, or never made
    SemPermissao,   // the login or a right was refused
    EsperaPorTrava, // a lock was not granted in time
    FilialRecusada, // the branch check refused the run
    Outro,
};

// All that the program does with an error besides showing its message depends on these.
struct ClasseDoErro {
    TipoDoErro tipo = TipoDoErro::Outro;
    // The server's or the client library's number; 0 for the program's own errors.
    unsigned codigo = 0;
    // The connection could not be opened (ErroSemConexao): nothing was sent.
    bool semConexao = false;
};

// The general error of the data operations: it carries a message and nothing else.
class ErroGeral : public std::runtime_error {
public:
    explicit ErroGeral(const std::string& mensagem) : std::runtime_error(mensagem) {}
    // Each kind of error gives its own class: the run's outcome, record and report read it
    // (ClasseDe), never the error's type.
    virtual ClasseDoErro classe() const { return {}; }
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
    // Its kind by its number.
    ClasseDoErro classe() const override;

private:
    unsigned codigo_;
};

// Opening the connection failed: the server not reached, the login refused, or what the login
// needs not read (the settings file, the password), when the number is 0.
class ErroSemConexao : public ErroDoServidor {
public:
    using ErroDoServidor::ErroDoServidor;
    ClasseDoErro classe() const override;
};

// Any exception's class: an ErroGeral's own, Outro without a number for the others
// (ErroConversao, the standard library's).
ClasseDoErro ClasseDe(const std::exception& erro);
