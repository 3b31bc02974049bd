// A run while a till sells: no counter may be written from a reading that the till overtook.
#include "CaixaSimulado.h"
#include "Casos.h"
#include "Espera.h"
#include "Fixture.h"
#include "Tabelas.h"

#include <thread>

namespace {

class CaixaEmUso : public BancoConectado {
protected:
    void SetUp() override
    {
        BancoConectado::SetUp();
        banco.exec(SequenciadoresCom("bigint"));
        banco.exec({
            "create table nlanc (nlanc_id bigint not null)",
            kMovmentSemIndice,
            // Big enough that the greatest key takes a while to find, as on a store's database.
            "create table clientes (clientes_id bigint primary key) engine=MyISAM",
            "insert into clientes select seq * 1000 + 1 from (" + NumerosAte(3000000) + ") numeros",
            "insert into sequenciador values ('clientes', 3000000)",
        });
        EncherMovment(banco, 1, 8000000);
        banco.exec({ "insert into nlanc values (8000000)" });
        // The filling may outlast an idle session's 30 s on a slow server, as the window's check
        // before a run would find: connected again.
        banco.conectar(dm);
        dm.AbreSequenciador(true);
    }

    std::int64_t numero(const std::string& sql) { return std::stoll(banco.valor(sql)); }
};

// A till taking entry numbers instead of catalogue keys.
OpcoesDoCaixa VendeMovimento()
{
    OpcoesDoCaixa opcoes;
    opcoes.tabela.clear();
    opcoes.comNLanc = true;
    return opcoes;
}

struct Caso {
    const char* descricao;
    OpcoesDoCaixa caixa;
    OpcaoNlanc nlanc;
    std::string inicioDaMensagem;
};

const Caso kLeituras[] = {
    { "a till taking entry numbers during the NLanc maximum", VendeMovimento(), OpcaoNlanc::Ajustar,
        "A tabela nlanc mudou enquanto o maior numlanc era lido" },
    { "a till selling on a catalogue table during its reading", OpcoesDoCaixa(), OpcaoNlanc::NaoAjustar,
        "O contador da tabela clientes mudou enquanto ela era lida, em 3 tentativas: parece haver um caixa em uso" },
};

class CaixaEmUsoNaLeitura : public CaixaEmUso, public ::testing::WithParamInterface<Caso> {};

} // namespace

TEST_P(CaixaEmUsoNaLeitura, TheRunStopsWithAMessageInsteadOfLoweringACounterUnderTheTill)
{
    const Caso& c = GetParam();
    RegistroDeTeste registro;
    std::string erro;
    {
        CaixaSimulado caixa(banco.settings(), c.caixa);
        ASSERT_TRUE(EsperarAte([&] { return caixa.vendas() > 3; }, std::chrono::seconds(10))) << caixa.ultimaFalha();
        TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
        erro = MensagemDe([&] { atualizacao.Executar(c.nlanc); });
        // The till goes on selling after the run, on the counters the run left.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        caixa.Parar();
        EXPECT_EQ(caixa.duplicadas(), 0) << "the till met keys the run had put under its counter";
        EXPECT_EQ(caixa.falhas(), 0) << caixa.ultimaFalha();
    }
    EXPECT_EQ(erro.rfind(c.inicioDaMensagem, 0), 0U) << erro;
    // Only entries the till made can repeat; the big filler holds each number once.
    EXPECT_EQ(banco.valor("select count(*) from (select numlanc from movment where filial_id = 1 and numlanc > 8000000"
                          " group by numlanc having count(*) > 1) repetidos"),
        "0");
    EXPECT_GE(numero("select max(nlanc_id) from nlanc"), numero("select max(numlanc) from movment where filial_id = 1"));
    EXPECT_GE(numero("select sequencia from sequenciador where nome_arquivo = 'clientes'"),
        numero("select max(clientes_id) div 1000 from clientes"));
}

INSTANTIATE_TEST_SUITE_P(, CaixaEmUsoNaLeitura, ::testing::ValuesIn(kLeituras), PelaDescricao());
