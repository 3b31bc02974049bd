/*
 * Writes settings files of many shapes into temporary folders and compares the five values IniFile
 * reads from each with those expected. A row of kArquivos gives the kind of path, its bytes and
 * the expected Valores; the parameterised test creates the path and Ler reads it back into a
 * Valores. The defaults of Valores repeat those Ler passes to ReadString, so an empty {} in a row
 * means that nothing was found, and the two must change together. A separate test covers looking
 * up sections.
 */
#include "Casos.h"
#include "IniFile.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Ausente creates nothing and Diretorio puts a folder where the file should be; both must read as
// all defaults, without an error.
enum class Tipo { Ausente, Diretorio, Arquivo };

// Rows fill the fields by position, so their order matters, and a row that lists values must spell
// out the defaults it expects, such as "talmo" and "root".
struct Valores {
    std::string local = "localhost";
    std::string database = "talmo";
    std::string usuario = "root";
    std::string senha;
    std::string codFisica;
    bool operator==(const Valores&) const = default;
};

// Lets a failed comparison print the values by name.
std::ostream& operator<<(std::ostream& os, const Valores& v)
{
    return os << "local=" << v.local << " database=" << v.database << " usuario=" << v.usuario
              << " senha=" << v.senha << " CodFisica=" << v.codFisica;
}

Valores Ler(const fs::path& arquivo)
{
    const IniFile ini(arquivo);
    return { ini.ReadString("ip", "local", "localhost"), ini.ReadString("ip", "database", "talmo"),
        ini.ReadString("ip", "usuario", "root"), ini.ReadString("ip", "senha", ""),
        ini.ReadString("FilialMatriz", "CodFisica", "") };
}

// 102400 characters, used both as a line without '=' and as a value that must come back whole.
const std::string longo(100 * 1024, 'x');

using namespace std::string_literals;

struct Caso {
    const char* descricao;
    Tipo tipo;
    // A std::string because the content may hold zero bytes; the "binary junk" row needs its s
    // suffix, or the text would end at its first byte.
    std::string conteudo;
    Valores esperado;
};

// A repeated section is ignored whole: database=x in the second [ip] does not fill the gap, and
// "talmo" stays. A key with nothing after '=' gives an empty value, not the default. One matching
// pair of quotes is removed and the blanks inside it kept, while a mixed pair or a lone quote
// stays. Bytes that are not UTF-8 are read as Windows-1252: E3 becomes C3 A3.
const Caso kArquivos[] = {
    { "missing file", Tipo::Ausente, "", {} },
    { "a directory", Tipo::Diretorio, "", {} },
    { "empty", Tipo::Arquivo, "", {} },
    { "LF, last line unterminated", Tipo::Arquivo,
        "[ip]\nlocal=srv\ndatabase=loja\nusuario=caixa\nsenha=1020D062\n[FilialMatriz]\nCodFisica=7",
        Valores { "srv", "loja", "caixa", "1020D062", "7" } },
    { "CRLF", Tipo::Arquivo,
        "[ip]\r\nlocal=srv\r\ndatabase=loja\r\nusuario=caixa\r\nsenha=1020D062\r\n[FilialMatriz]\r\nCodFisica=7\r\n",
        Valores { "srv", "loja", "caixa", "1020D062", "7" } },
    { "UTF-8 BOM", Tipo::Arquivo, "\xEF\xBB\xBF[ip]\r\nlocal=srv\r\n", Valores { "srv", "talmo", "root", "", "" } },
    { "names in any case", Tipo::Arquivo, "[IP]\nLOCAL=srv\nDataBase=loja\n[filialmatriz]\ncodfisica=7\n",
        Valores { "srv", "loja", "root", "", "7" } },
    { "blanks and tabs trimmed", Tipo::Arquivo,
        "  [ ip ]  \n\t local \t=\t srv \t\nusuario =  \nsenha= a b \n",
        Valores { "srv", "talmo", "", "a b", "" } },
    { "first key wins", Tipo::Arquivo, "[ip]\nlocal=a\nlocal=b\n", Valores { "a", "talmo", "root", "", "" } },
    { "first section wins", Tipo::Arquivo, "[ip]\nlocal=a\n[FilialMatriz]\nCodFisica=1\n[ip]\nlocal=b\ndatabase=x\n",
        Valores { "a", "talmo", "root", "", "1" } },
    { "keys before any section", Tipo::Arquivo, "local=x\n[ip]\ndatabase=loja\n", Valores { "localhost", "loja", "root", "", "" } },
    { "quotes", Tipo::Arquivo, "[ip]\nlocal=\" srv \"\ndatabase='loja'\nusuario=\"caixa'\nsenha=\"\n[FilialMatriz]\nCodFisica=\"\"\n",
        Valores { " srv ", "loja", "\"caixa'", "\"", "" } },
    { "lines without '='", Tipo::Arquivo, "[ip]\nlocal\nsenha\ndatabase=loja\n", Valores { "localhost", "loja", "root", "", "" } },
    { "value with '='", Tipo::Arquivo, "[ip]\nsenha=a=b\n", Valores { "localhost", "talmo", "root", "a=b", "" } },
    { "binary junk", Tipo::Arquivo,
        "\0\xFF\xFE[\0]\n[ip]\nlocal=srv\n\0\x01\x02=\x03\n\xFF\xFF\xFF\r\r\nsenha=ok\n\0"s,
        Valores { "srv", "talmo", "root", "ok", "" } },
    { "100 KB lines", Tipo::Arquivo, "[ip]\n" + longo + "\nlocal=" + longo + "\ndatabase=loja\n",
        Valores { longo, "loja", "root", "", "" } },
    { "Windows-1252 text", Tipo::Arquivo, "[ip]\nusuario=Jo\xE3o\nsenha=\x80\n",
        Valores { "localhost", "talmo", "Jo\xC3\xA3o", "\xE2\x82\xAC", "" } },
    { "UTF-8 text", Tipo::Arquivo, "[ip]\nusuario=Jo\xC3\xA3o\n", Valores { "localhost", "talmo", "Jo\xC3\xA3o", "", "" } },
};

// Each row reads a sistema_vora.ini of its own folder.
class IniFileLido : public ::testing::TestWithParam<Caso> {
protected:
    // Built anew for each row, so the missing-file row cannot find a file left by another.
    DiretorioTemporario dir;
};

} // namespace

TEST_P(IniFileLido, ReadsTheSettingsAsTheProfileFunctionsDo)
{
    const Caso& c = GetParam();
    const fs::path arquivo = dir.caminho() / "sistema_vora.ini";
    if (c.tipo == Tipo::Diretorio)
        fs::create_directory(arquivo);
    // Binary mode keeps CRLF and zero bytes as written. The temporary stream closes at the end of
    // the statement, so the content is on file before Ler opens it.
    if (c.tipo == Tipo::Arquivo)
        std::ofstream(arquivo, std::ios::binary) << c.conteudo;
    EXPECT_EQ(Ler(arquivo), c.esperado) << c.descricao;
}

INSTANTIATE_TEST_SUITE_P(, IniFileLido, ::testing::ValuesIn(kArquivos), PelaDescricao());

TEST(IniFile, TellsASectionByItsHeaderWithoutRegardToCaseEvenWithoutKeys)
{
    DiretorioTemporario dir;
    // A key stands before any header, and [IP] has no keys of its own, so only its header can make
    // it known.
    const IniFile ini(dir.escrever("sistema_vora.ini", "CodFisica=1\r\n[IP]\r\n[FilialMatriz]\r\nCodFisica=1\r\n"));
    EXPECT_TRUE(ini.TemSecao("ip"));
    EXPECT_TRUE(ini.TemSecao("filialmatriz"));
    EXPECT_FALSE(ini.TemSecao("Quorvel"));
    // A missing file has no sections and raises nothing.
    EXPECT_FALSE(IniFile(dir.caminho() / "nenhum.ini").TemSecao("ip"));
}
