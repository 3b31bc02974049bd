#pragma once

// What the reliability tests share beyond the window fixture: private servers, lock waits and
// the tables of a run.
#include "Conteudo.h"
#include "JanelaDeTeste.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

// How many sessions on the database wait for a table lock, seen from another session.
inline int SessoesEsperandoTrava(Connection& admin, const std::string& banco)
{
    const ResultRows r = admin.query("select count(*) from information_schema.processlist where db = '" + banco
        + "' and state like 'Waiting for table%lock'");
    return static_cast<int>(r.rows.at(0).at(0).toInt64());
}

// The tables a run needs and two catalogue tables with keys of branch 1:
// clientes (4001, 9002) then dependentes (7001).
inline const std::vector<std::string> kTabelasDaAtualizacao = {
    kCriaFilial,
    "insert into filial values (1, 'Loja Um'), (2, 'Loja Dois')",
    kCriaSequenciador,
    kCriaSequenciador64,
    "insert into sequenciador values ('clientes', '1'), ('dependentes', '2')",
    "create table clientes (clientes_id bigint primary key)",
    "insert into clientes values (4001), (9002)",
    "create table dependentes (dependentes_id bigint primary key)",
    "insert into dependentes values (7001)",
};

// A database on a private server, filled with the given statements.
inline ConnectionSettings CriarBanco(ServidorPrivado& servidor, const std::vector<std::string>& tabelas)
{
    Connection admin;
    admin.open(servidor.settings());
    admin.execute("create database quorvel_rel character set utf8mb4");
    admin.execute("use quorvel_rel");
    for (const auto& sql : tabelas)
        admin.execute(sql);
    return servidor.settings("quorvel_rel");
}

// The run log of a run over kTabelasDaAtualizacao that ended after clientes.
inline const QStringList kLogAteClientes
    = { "Iniciando atualização de registros...", "", "Tabela atualizada: CLIENTES", "Valor atualizado: 4", "" };
