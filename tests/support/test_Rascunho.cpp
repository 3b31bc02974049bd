/*
 * Prints timings and counts from live database servers instead of asserting on them, so a run
 * fails only if something throws or crashes and the output has to be read. Two tests cut the
 * server's network and time how queries, connects, cancels and teardown behave. The other two run
 * simulated tills concurrently and time a scan of a large table. The till tests first build their
 * schema through a shared helper, while the rest connect directly.
 */
#include "CaixaSimulado.h"
#include "RedePropria.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <thread>

using Relogio = std::chrono::steady_clock;
static double Desde(Relogio::time_point i) { return std::chrono::duration<double>(Relogio::now() - i).count(); }

// Works once per server, because a second "create database b" would fail. The nlanc table starts
// with the single row 0, and the returned settings select database b, so callers need no "use b".
static ConnectionSettings Banco(ServidorPrivado& s)
{
    Connection a;
    a.open(s.settings());
    a.execute("create database b");
    a.execute("use b");
    for (const char* sql : { "create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30))",
             "insert into sequenciador values ('clientes', '1')", "create table clientes (clientes_id bigint primary key)",
             "create table nlanc (nlanc_id bigint not null primary key)", "insert into nlanc values (0)",
             "create table movment (movment_id int auto_increment primary key, numlanc bigint, filial_id int)" })
        a.execute(sql);
    return s.settings("b");
}

TEST(Rascunho, TimeoutsAndTeardownWhileCut)
{
    // Held by pointer so that the server can be destroyed mid-test while c and d still exist.
    auto s = std::make_unique<ServidorEmRedePropria>();
    Connection c;
    c.open(s->settings(), 2);
    // Opened before the cut, since its later query must block on an established connection.
    Connection d;
    d.open(s->settings());
    s->Cortar();
    auto i = Relogio::now();
    std::cout << "prazo 2 query: " << MensagemDe([&] { c.query("select 1"); }) << " after " << Desde(i) << "\n";
    i = Relogio::now();
    std::cout << "default connect: " << MensagemDe([&] { Connection e; e.open(s->settings()); }) << " after " << Desde(i) << "\n";
    auto bloqueada = std::async(std::launch::async, [&] { return MensagemDe([&] { d.query("select 2"); }); });
    i = Relogio::now();
    s.reset();
    std::cout << "teardown while cut: " << Desde(i) << " s\n";
    std::cout << "blocked still? " << (bloqueada.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) << "\n";
    // Must precede get(), which would otherwise wait for as long as the query stays blocked.
    d.cancel();
    std::cout << bloqueada.get() << "\n";
}

TEST(Rascunho, Tills)
{
    ServidorPrivado s;
    const auto b = Banco(s);
    OpcoesDoCaixa o;
    o.comNLanc = true;
    o.periodo = std::chrono::milliseconds(1);
    {
        CaixaSimulado c1(b, o), c2(b, o), c3(b, o);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // All three tills are stopped before any counter is read, so the printed totals belong to
        // finished runs.
        c1.Parar(); c2.Parar(); c3.Parar();
        for (auto* c : { &c1, &c2, &c3 })
            std::cout << "vendas " << c->vendas() << " dup " << c->duplicadas() << " falhas " << c->falhas() << " " << c->ultimaFalha() << "\n";
    }
    Connection a;
    a.open(b);
    // Cell [0][0] of the first query is the count, so the maximum comes from a second query.
    std::cout << "repetidos " << NumlancsRepetidos(a, 1).size() << " clientes " << a.query("select count(*), max(clientes_id) from clientes").linhas[0][0].toText() << " " << a.query("select max(clientes_id) from clientes").linhas[0][0].toText() << "\n";
}

TEST(Rascunho, TillOnCutServer)
{
    ServidorEmRedePropria s;
    const auto b = Banco(s);
    CaixaSimulado c(b, { .comNLanc = true });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.Cortar();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto i = Relogio::now();
    c.Cancelar();
    std::cout << "cancel " << Desde(i) << " vendas " << c.vendas() << " falhas " << c.falhas() << "\n";
}

TEST(Rascunho, BigMovment)
{
    ServidorPrivado s;
    Connection a;
    a.open(s.settings());
    a.execute("create database b");
    a.execute("use b");
    a.execute(kMovmentSemIndice);
    for (long n : { 25000000L }) {
        auto i = Relogio::now();
        EncherMovment(a, 1, n);
        EncherMovment(a, 2, 1000);
        std::cout << "fill " << n << ": " << Desde(i) << "\n";
        // Repeats the same scan so the first timing can be compared with later ones, when data may
        // already be cached.
        for (int k = 0; k < 3; ++k) {
            i = Relogio::now();
            const auto m = a.query("select max(numlanc) from movment where filial_id = (1)").linhas[0][0].toText();
            std::cout << "scan " << m << ": " << Desde(i) << "\n";
        }
    }
}
