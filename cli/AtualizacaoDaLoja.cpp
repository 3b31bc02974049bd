#include "AtualizacaoDaLoja.h"

#include "DiarioNlanc.h"
#include "Diretorios.h"

namespace {

PedidoDaAtualizacao PedidoDa(const OpcoesDoConsole& opcoes, const Configuracao& ini)
{
    PedidoDaAtualizacao pedido;
    pedido.previa = opcoes.previa;
    pedido.nlanc = opcoes.nlanc ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar;
    // As the window: the settings file may ask for it too.
    pedido.rapido = opcoes.rapido || ini.rapido;
    pedido.descer = !opcoes.semDescer && ini.descer;
    return pedido;
}

// A folder's store adjusts only its own database's nlanc.
TDiarioNlanc DiarioDaLoja(const LojaDoConsole& loja, const std::filesystem::path& arquivo, const Configuracao& ini)
{
    TDiarioNlanc diario = DiarioNlancDoIni(arquivo);
    return loja.nome.empty() ? diario : diario.SoDoBanco(ini.servidor, ini.banco);
}

} // namespace

TAtualizacaoDaLoja::Ini TAtualizacaoDaLoja::LerIni(const LojaDoConsole& loja)
{
    Ini ini;
    try {
        // The file beside the program may be missing: its defaults are the program's. One named on
        // purpose that cannot be read, or has no [ip] section, would give them too: another database.
        if (!loja.ini) {
            ini.arquivo = DiretorioDoPrograma() / kArquivoIni;
            ini.configuracao = LerConfiguracao(ini.arquivo);
        } else {
            ini.arquivo = *loja.ini;
            IniNomeado lido = LerIniNomeado(ini.arquivo);
            ini.configuracao = std::move(lido.configuracao);
            ini.problema = std::move(lido.problema);
        }
    } catch (const std::exception& e) {
        ini.problema = e.what();
    }
    return ini;
}

TAtualizacaoDaLoja::TAtualizacaoDaLoja(const LojaDoConsole& loja, const OpcoesDoConsole& opcoes,
    std::vector<std::filesystem::path> pastasDosRegistros, TParadaDasAtualizacoes& parada,
    TObservadorDaAtualizacao* observador, TVidaDaAtualizacao::AoEncerrar aoEncerrar)
    : ini_(LerIni(loja))
    , dm_(ini_.arquivo)
    , vida_(dm_, ini_.configuracao, DiarioDaLoja(loja, ini_.arquivo, ini_.configuracao),
          PedidoDa(opcoes, ini_.configuracao), "quorvel-cli", std::move(pastasDosRegistros),
          observador, parada, loja.nome, std::move(aoEncerrar))
{
}

void TAtualizacaoDaLoja::EncerrarComoParada()
{
    vida_.Encerrar(DesfechoDaAtualizacao::Parada, {});
}

int TAtualizacaoDaLoja::Executar()
{
    // A settings file that cannot be used is told as it is, whatever came meanwhile.
    const FimDaAtualizacao fim = ini_.problema.empty()
        ? vida_.DoComecoAoFim()
        : vida_.Encerrar(DesfechoDaAtualizacao::NaoIniciada, { ini_.problema, 0, TipoDoErro::Outro });
    vida_.EsquecerContadores();
    return fim.codigoDeSaida;
}
