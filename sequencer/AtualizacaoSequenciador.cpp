#include "AtualizacaoSequenciador.h"

#include "AjusteNlanc.h"
#include "Catalogo.h"

#include <cctype>

namespace {

std::string maiusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

bool iguaisSemCaixa(const std::string& a, std::string_view b)
{
    return maiusculas(a) == maiusculas(std::string(b));
}

std::string valores(const std::string& Tabela, const std::string& Valor)
{
    return "values(\"" + Tabela + "\",\"" + Valor + "\")";
}

} // namespace

TAtualizacaoSequenciador::TAtualizacaoSequenciador(TDM& dm, std::int32_t filial, TObservadorDaAtualizacao& observador)
    : dm_(dm)
    , filial_(filial)
    , observador_(observador)
    , ultimaChave_(dm, filial)
{
}

void TAtualizacaoSequenciador::Parar()
{
    parar_ = true;
    std::lock_guard trava(mutexCancelamento_);
    if (!cancelavel_)
        return;
    try {
        dm_.CancelarComandoEmCurso();
    } catch (const std::exception&) {
        // The statement then ends on its own; the run stops at the next table.
    }
}

ResultadoDaAtualizacao TAtualizacaoSequenciador::Executar(OpcaoNlanc nlanc)
{
    ResultadoDaAtualizacao resultado;
    if (parar_)
        return resultado;
    AjustarNlanc(nlanc);
    {
        std::lock_guard trava(mutexCancelamento_);
        cancelavel_ = true;
    }
    struct FimCancelavel {
        TAtualizacaoSequenciador& run;
        ~FimCancelavel()
        {
            std::lock_guard trava(run.mutexCancelamento_);
            run.cancelavel_ = false;
        }
    } fim { *this };

    Registrar("Iniciando atualização de registros...");
    Registrar("");

    std::size_t n = 0;
    const auto percorrer = [&](const auto& lista, bool em64) {
        for (std::string_view nome : lista) {
            if (parar_)
                return false;
            observador_.Progresso(++n, kTotalDeTabelas);
            AtualizarTabela(std::string(nome), em64, resultado);
        }
        return true;
    };
    if (!percorrer(Tabelas, false) || !percorrer(Tabelas64, true))
        return resultado;

    Registrar("Atualização concluída.");
    dm_.QSeq.refresh();
    resultado.concluida = true;
    return resultado;
}

void TAtualizacaoSequenciador::AjustarNlanc(OpcaoNlanc nlanc)
{
    switch (nlanc) {
    case OpcaoNlanc::NaoAjustar:
        return;
    case OpcaoNlanc::Cancelada:
        Registrar("Alteração de Nlanc cancelada.");
        Registrar("");
        return;
    case OpcaoNlanc::Ajustar:
        TAjusteNlanc(dm_, filial_).Executar();
        Registrar("Alteração de Nlanc concluída.");
        Registrar("");
        return;
    }
}

void TAtualizacaoSequenciador::AtualizarTabela(const std::string& N, bool em64, ResultadoDaAtualizacao& resultado)
{
    if (!ultimaChave_.TabelaExiste(N)) {
        resultado.NaoEncontradas.push_back(N);
        return;
    }
    const std::string V = std::to_string(ultimaChave_.UltimoCodigo(N));
    if (em64)
        dm_.ExecutaSQL("replace into sequenciador64 (nome_arquivo, sequencia) " + valores(N, V), true);
    else if (TabelaPaf(N))
        GravaSequenciaPaf(N, V);
    else
        dm_.ExecutaSQL("replace into sequenciador(nome_arquivo,sequencia) " + valores(N, V), true);

    Registrar("Tabela atualizada: " + maiusculas(N));
    Registrar("Valor atualizado: " + V);
    Registrar("");
}

void TAtualizacaoSequenciador::GravaSequenciaPaf(const std::string& Tabela, const std::string& Valor)
{
    if (UsaSequenciador64()) {
        const std::string nome = iguaisSemCaixa(Tabela, "paf_req25_r06") ? "paf_req25_r06ex" : Tabela;
        dm_.ExecutaSQL("replace into sequenciador64(nome_arquivo,sequencia) " + valores(nome, Valor), true);
    } else {
        dm_.ExecutaSQL("replace into sequenciador(nome_arquivo,sequencia) " + valores(Tabela, Valor), true);
    }
}

bool TAtualizacaoSequenciador::UsaSequenciador64()
{
    return ExisteSequenciador64() && !Sequenciador64SemPaf();
}

bool TAtualizacaoSequenciador::ExisteSequenciador64()
{
    return dm_.AbreConsulta("SHOW tables LIKE \"seq%64\"", true, false)->recordCount() > 0;
}

bool TAtualizacaoSequenciador::Sequenciador64SemPaf()
{
    return dm_.AbreConsulta("select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\"", true, false)
               ->recordCount()
        == 0;
}
