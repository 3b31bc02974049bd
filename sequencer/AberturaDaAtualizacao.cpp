#include "AberturaDaAtualizacao.h"

#include "AjusteNlanc.h"
#include "FilialDaAtualizacao.h"

std::optional<std::string> AbrirAtualizacao(TDM& dm, const std::string& CodFisica, const TDiarioNlanc& diario)
{
    try {
        dm.ConectarPeloIni();
    } catch (const ErroDoServidor& e) {
        throw ErroSemConexao(e.codigo(), e.what());
    } catch (const std::exception& e) {
        throw ErroSemConexao(0, e.what());
    }
    AbrirFilialESequenciador(dm, CodFisica);
    return RecuperarAjusteNaAbertura(dm, diario);
}

DesfechoDaAtualizacao DesfechoAntesDaAtualizacao(const std::exception& erro)
{
    if (dynamic_cast<const ErroFilialRecusada*>(&erro) != nullptr)
        return DesfechoDaAtualizacao::FilialRecusada;
    if (dynamic_cast<const ErroSemConexao*>(&erro) != nullptr)
        return DesfechoDaAtualizacao::SemConexao;
    return DesfechoDaAtualizacao::NaoIniciada;
}
