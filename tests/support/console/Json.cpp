/*
 * Parses JSON text into a Json tree by recursive descent, in one pass over the bytes. Json::Ler
 * hands the text to a reader whose position moves forward as each piece is recognised; valor picks
 * the branch from the first character and calls itself for list items and object members. The
 * first error throws std::runtime_error, so a caller gets a whole tree or none.
 */
#include "Json.h"

#include <cctype>

namespace {

class Leitor {
public:
    explicit Leitor(const std::string& s) : s_(s) {}

    Json documento()
    {
        Json v = valor();
        brancos();
        if (p_ != s_.size())
            falha("text after the value");
        return v;
    }

private:
    [[noreturn]] void falha(const std::string& o_que) const
    {
        // The position is where reading had got to, which may be just past the culprit: for the
        // text "\x" with its quotes, the bad escape is reported at byte 3.
        throw std::runtime_error("JSON: " + o_que + " at byte " + std::to_string(p_));
    }
    void brancos()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
            ++p_;
    }
    // Blanks are skipped even when the character does not match, so a false result may still have
    // moved p_.
    bool consome(char c)
    {
        brancos();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void espera(char c)
    {
        if (!consome(c))
            falha(std::string("expected '") + c + "'");
    }
    // Compares only the bytes that remain, so a cut-off "tru" simply fails to match. What follows
    // the word is not looked at: in "nullx" the x is left over, and documento refuses it.
    bool palavra(const char* w)
    {
        const std::string p(w);
        if (s_.compare(p_, p.size(), p) != 0)
            return false;
        p_ += p.size();
        return true;
    }

    Json valor()
    {
        brancos();
        if (p_ >= s_.size())
            falha("unexpected end");
        // A new Json is already Nulo, which is why the null branch has nothing to set.
        Json v;
        const char c = s_[p_];
        if (c == '{') {
            ++p_;
            v.tipo = Json::Tipo::Objeto;
            // The empty object is settled first, because the loop demands a member on every turn.
            // That also refuses {"a":1,}: after the comma textoJson finds '}' where a key must
            // start.
            if (consome('}'))
                return v;
            do {
                brancos();
                const std::string chave = textoJson();
                espera(':');
                // emplace does not replace an existing key, so a repeated one is an error and not
                // a silent loss of a value.
                if (!v.objeto.emplace(chave, valor()).second)
                    falha("repeated key " + chave);
            } while (consome(','));
            espera('}');
        } else if (c == '[') {
            ++p_;
            v.tipo = Json::Tipo::Lista;
            if (consome(']'))
                return v;
            // As with objects, a comma must be followed by another item: in [1,] valor meets ']'
            // and fails.
            do
                v.lista.push_back(valor());
            while (consome(','));
            espera(']');
        } else if (c == '"') {
            v.tipo = Json::Tipo::Texto;
            v.texto = textoJson();
        } else if (palavra("null")) {
        } else if (palavra("true") || palavra("false")) {
            v.tipo = Json::Tipo::Logico;
            // p_ is just past the word, so the last two letters tell them apart: "ue" for true,
            // "se" for false.
            v.logico = s_[p_ - 1] == 'e' && s_[p_ - 2] == 'u';
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.tipo = Json::Tipo::Numero;
            const std::size_t inicio = p_;
            if (s_[p_] == '-')
                ++p_;
            // Refuses a lone '-' and a leading zero before another digit: 01 fails, while 0 and
            // -0.5 pass.
            if (p_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[p_])) || (s_[p_] == '0' && p_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_ + 1]))))
                falha("bad number");
            while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])))
                ++p_;
            // A fraction and an exponent, each with a digit at least.
            const auto digitos = [&] {
                if (p_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[p_])))
                    falha("bad number");
                while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])))
                    ++p_;
            };
            if (p_ < s_.size() && s_[p_] == '.') {
                ++p_;
                digitos();
            }
            if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
                ++p_;
                if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-'))
                    ++p_;
                digitos();
            }
            // Kept as text, so no precision is lost, but equality compares the spelling: 1.0 and 1
            // differ.
            v.texto = s_.substr(inicio, p_ - inicio);
        } else {
            falha("unexpected character");
        }
        return v;
    }

    // Serves both keys and values. p_ must be on the opening quote, and ends just past the closing
    // one.
    std::string textoJson()
    {
        if (p_ >= s_.size() || s_[p_] != '"')
            falha("expected a string");
        ++p_;
        std::string saida;
        for (;;) {
            if (p_ >= s_.size())
                falha("unterminated string");
            // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, are not taken for
            // negative values by the control character test below.
            const unsigned char c = static_cast<unsigned char>(s_[p_++]);
            if (c == '"')
                return saida;
            if (c < 0x20)
                falha("control character in a string");
            if (c != '\\') {
                saida += static_cast<char>(c);
                continue;
            }
            if (p_ >= s_.size())
                falha("unterminated escape");
            const char e = s_[p_++];
            switch (e) {
            case '"': saida += '"'; break;
            case '\\': saida += '\\'; break;
            case '/': saida += '/'; break;
            case 'n': saida += '\n'; break;
            case 'r': saida += '\r'; break;
            case 't': saida += '\t'; break;
            case 'b': saida += '\b'; break;
            case 'f': saida += '\f'; break;
            case 'u': {
                if (p_ + 4 > s_.size())
                    falha("short \\u escape");
                const unsigned long cp = std::stoul(s_.substr(p_, 4), nullptr, 16);
                p_ += 4;
                // Below 0x80 a code point is a single byte in UTF-8, so one char can hold it.
                if (cp >= 0x80)
                    falha("only ASCII \\u escapes are expected");
                saida += static_cast<char>(cp);
                break;
            }
            default: falha("bad escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the reader, as it does in Json::Ler.
    const std::string& s_;
    std::size_t p_ = 0;
};

} // namespace

Json Json::Ler(const std::string& fonte)
{
    return Leitor(fonte).documento();
}
