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
    const ClasseDoErro classe = ClasseDe(erro);
    if (classe.tipo == TipoDoErro::FilialRecusada)
        return DesfechoDaAtualizacao::FilialRecusada;
    if (classe.semConexao)
        return DesfechoDaAtualizacao::SemConexao;
    return DesfechoDaAtualizacao::NaoIniciada;
}
