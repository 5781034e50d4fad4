// Memory and learn-map texts, written and read without the C library's locale, and the
// pre-check of a state's XML.

#include "plugin/state/tillstandstext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tvinne::tillstand {

namespace {

bool arBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The fields of a comma-separated text: none for the empty text, else commas + 1.
size_t faltAntal(const std::string& text)
{
    if (text.empty())
        return 0;
    size_t n = 1;
    for (char c : text)
        n += c == ',' ? 1 : 0;
    return n;
}

template <typename Fn>
void forVarjeFalt(const std::string& text, Fn&& fn)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int i = 0;; ++i) {
        const char* komma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* slut = komma != nullptr ? komma : end;
        fn(i, p, slut);
        if (komma == nullptr)
            return;
        p = komma + 1;
    }
}

// Past leading blanks and a sign; true for a minus.
bool tecken(const char*& p, const char* end)
{
    while (p < end && arBlank(*p))
        ++p;
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-')) {
        minus = *p == '-';
        ++p;
    }
    return minus;
}

} // namespace

double lasDecimal(const char* p, const char* end)
{
    const bool minus = tecken(p, end);
    const auto ord = [&](const char* o) {
        for (size_t i = 0; i < 3; ++i)
            if (p + i >= end || (p[i] | 0x20) != o[i])
                return false;
        return true;
    };
    if (ord("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (ord("inf"))
        return minus ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // The longest prefix of the form digits, point, digits, exponent, handed to the C library
    // in the "C" locale, which rounds correctly and saturates where it must.
    std::string tal = minus ? "-" : "";
    const auto siffror = [&] {
        size_t n = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++n)
            tal += *p;
        return n;
    };
    size_t n = siffror();
    if (p < end && *p == '.') {
        tal += *p++;
        n += siffror();
    }
    if (n == 0)
        return 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && *q >= '0' && *q <= '9') {
            tal.append(p, q);
            p = q;
            siffror();
        }
    }
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c != nullptr ? strtod_l(tal.c_str(), nullptr, c) : 0.0;
}

int64_t lasBrettHeltal(const char* p, const char* end)
{
    const bool minus = tecken(p, end);
    constexpr int64_t tak = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const int siffra = *p - '0';
        v = v > (tak - siffra) / 10 ? tak : v * 10 + siffra;
    }
    return minus ? -v : v;
}

int32_t lasHeltal(const char* p, const char* end) { return static_cast<int32_t>(lasBrettHeltal(p, end)); }

std::string minneText(const float* values, int32_t length)
{
    if (length <= 0)
        return "0";
    std::string s = std::to_string(length);
    s.reserve(s.size() + 120 * 16);
    char buf[64];
    for (int i = 0; i < 120; ++i) {
        const auto r = std::to_chars(buf, buf + sizeof buf, double(values[i]), std::chars_format::fixed, 8);
        s += ',';
        s.append(buf, r.ec == std::errc() ? r.ptr : buf);
    }
    return s;
}

void lasMinne(const std::string& text, float* values, int32_t& length)
{
    for (int i = 0; i < 120; ++i)
        values[i] = 0.0f;
    length = 0;
    if (faltAntal(text) != size_t(kMinneFalt))
        return;
    forVarjeFalt(text, [&](int f, const char* b, const char* e) {
        if (f == 0) {
            const int32_t l = lasHeltal(b, e);
            length = l < 0 ? 0 : (l > 12 ? 12 : l);
            return;
        }
        const int i = f - 1;
        // Limited while still wide: beyond the float range the narrowing is undefined. From
        // there on it would give an infinity, which loads as 0.
        const double v = lasDecimal(b, e);
        const double tak = i % 10 < 6 ? 1.0 : 100.0;
        values[i] = !(v >= 0.0) || v >= kFloatOandlig ? 0.0f : static_cast<float>(v > tak ? tak : v);
    });
}

std::string ccText(const int32_t* map)
{
    std::string s;
    for (int c = 0; c < kCcFalt; ++c) {
        if (c > 0)
            s += ',';
        s += std::to_string(map[c]);
    }
    return s;
}

void lasCc(const std::string& text, int32_t maxIndex, int32_t* map)
{
    for (int c = 0; c < kCcFalt; ++c)
        map[c] = -1;
    if (faltAntal(text) != size_t(kCcFalt))
        return;
    forVarjeFalt(text, [&](int c, const char* b, const char* e) {
        const int32_t v = lasHeltal(b, e);
        map[c] = v < -1 ? -1 : (v > maxIndex ? maxIndex : v);
    });
}

// The check mirrors what the framework's parser does with each construct, and refuses every
// construct on which the parser's error recovery could read the rest differently (an element
// it gives up on, an unknown entity, a DTD): on what is accepted, the nesting counted here is
// the nesting the parser recurses to.
namespace {

bool namnTecken(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool borjarUtan(const char* p, const char* ord)
{
    for (; *ord != '\0'; ++p, ++ord)
        if (*p == '\0' || (*p | 0x20) != (*ord | 0x20))
            return false;
    return true;
}

// p at '&': past a named or numeric entity the parser reads as one character, or null.
const char* entitet(const char* p)
{
    ++p;
    for (const char* namn : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        if (borjarUtan(p, namn))
            return p + std::strlen(namn);
    if (*p != '#')
        return nullptr;
    ++p;
    // Only a character there can be: the parser would write any other number into the text as
    // bytes that are no UTF-8, and the next save would carry them.
    int n = 0;
    uint64_t v = 0;
    if (*p == 'x' || *p == 'X') {
        for (++p; hex(*p); ++p, ++n)
            v = v * 16 + uint64_t(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        if (*p != ';' || n < 1 || n > 8)
            return nullptr;
    } else {
        for (; *p >= '0' && *p <= '9'; ++p, ++n)
            v = v * 10 + uint64_t(*p - '0');
        if (*p != ';' || n < 1 || n > 12)
            return nullptr;
    }
    return v >= 1 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF) ? p + 1 : nullptr;
}

// p just past an opening "<!--", "<?" or "<![CDATA[": past the closing text, or null.
const char* forbi(const char* p, const char* slut)
{
    const char* s = std::strstr(p, slut);
    return s != nullptr ? s + std::strlen(slut) : nullptr;
}

// Comments and processing instructions before the root, where the parser skips them with the
// blanks.
const char* hoppaBlankt(const char* p)
{
    for (;;) {
        while (arBlank(*p))
            ++p;
        if (std::strncmp(p, "<!--", 4) == 0)
            p = forbi(p + 4, "-->");
        else if (std::strncmp(p, "<?", 2) == 0)
            p = forbi(p + 2, "?>");
        else
            return p;
        if (p == nullptr)
            return nullptr;
    }
}

// Whether an attribute's text holds a "." once its entities are read (their form is checked
// already), and whether it has any entity.
bool punktILast(std::string_view varde, bool& entitetFinns)
{
    bool punkt = false;
    entitetFinns = false;
    for (size_t i = 0; i < varde.size(); ++i) {
        if (varde[i] == '.')
            punkt = true;
        if (varde[i] != '&')
            continue;
        entitetFinns = true;
        if (i + 1 >= varde.size() || varde[i + 1] != '#')
            continue;
        const bool sexton = i + 2 < varde.size() && (varde[i + 2] | 0x20) == 'x';
        uint64_t v = 0;
        for (size_t j = i + (sexton ? 3 : 2); j < varde.size() && varde[j] != ';'; ++j)
            v = sexton ? v * 16 + uint64_t(varde[j] <= '9' ? varde[j] - '0' : (varde[j] | 0x20) - 'a' + 10)
                       : v * 10 + uint64_t(varde[j] - '0');
        if (v == '.')
            punkt = true;
    }
    return punkt;
}

// The tree reader makes an attribute named "base64:" and more, whose text has a ".", a binary
// property under the name after the prefix, decoding the text without a look at it. Such a
// text must be one the decoder takes as it is meant to, and written without entities; namn
// becomes the property's name. A text without a "." stays text under the whole name, entities
// and all, as the writer writes it back.
bool base64Namn(std::string_view& namn, std::string_view varde)
{
    constexpr std::string_view prefix = "base64:";
    if (namn.substr(0, prefix.size()) != prefix)
        return true;
    bool entitetFinns = false;
    if (!punktILast(varde, entitetFinns))
        return true;
    if (entitetFinns)
        return false;
    namn.remove_prefix(prefix.size());
    return !namn.empty() && base64Godkand(varde.data(), varde.size());
}

// The bytes the parser may copy while it reads an attribute's text that count as one part.
constexpr uint64_t kKopieratPerDel = 4096;

// n more parts of the document out of those left; false when there are not so many left.
bool flerDelar(size_t& kvar, uint64_t n)
{
    if (n > kvar)
        return false;
    kvar -= size_t(n);
    return true;
}

bool enDel(size_t& kvar) { return flerDelar(kvar, 1); }

// p at '<' of a start tag: past its end; oppnad tells whether it was "<...>" rather than "/>".
// A property named twice is refused, whether the names were written alike or only become
// alike in the tree ("x" and "base64:x"): the framework keeps both, and which one a reader
// sees depends on the reader. The tag and each attribute are parts out of kvar.
const char* starttagg(const char* p, bool& oppnad, std::vector<std::string_view>* alla, size_t& kvar)
{
    const char* const tagg = ++p;
    if (!namnTecken(*p) || !enDel(kvar))
        return nullptr;
    while (namnTecken(*p))
        ++p;
    if (alla != nullptr)
        alla->emplace_back(tagg, size_t(p - tagg));
    std::unordered_set<std::string_view> namn;
    for (;;) {
        const bool blank = arBlank(*p);
        while (arBlank(*p))
            ++p;
        if (p[0] == '/' && p[1] == '>') {
            oppnad = false;
            return p + 2;
        }
        if (*p == '>') {
            oppnad = true;
            return p + 1;
        }
        if (!blank || !namnTecken(*p) || !enDel(kvar))
            return nullptr;
        const char* const start = p;
        while (namnTecken(*p))
            ++p;
        std::string_view attribut(start, size_t(p - start));
        while (arBlank(*p))
            ++p;
        if (*p++ != '=')
            return nullptr;
        while (arBlank(*p))
            ++p;
        const char citat = *p;
        if (citat != '"' && citat != '\'')
            return nullptr;
        const char* const varde = p + 1;
        uint64_t entiteter = 0;
        for (++p; *p != citat; ) {
            if (*p == '\0')
                return nullptr;
            if (*p == '&') {
                if ((p = entitet(p)) == nullptr)
                    return nullptr;
                ++entiteter;
            } else {
                ++p;
            }
        }
        // The parser builds the text by appending to it at each entity, and each append measures
        // and copies all of the text so far: more parts for what that copies.
        if (!flerDelar(kvar, entiteter * uint64_t(p - varde) / kKopieratPerDel))
            return nullptr;
        if (alla != nullptr)
            alla->push_back(attribut);
        if (!base64Namn(attribut, std::string_view(varde, size_t(p - varde))) || !namn.emplace(attribut).second)
            return nullptr;
        if (alla != nullptr && attribut.data() != alla->back().data())
            alla->push_back(attribut);
        ++p;
    }
}

} // namespace

// The parser steps over a character by its lead byte alone but finds one by reading its
// continuation bytes, so in text that is not UTF-8 the two disagree and it reads past the end.
bool giltigUtf8(const char* text)
{
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        const unsigned c = *p++;
        if (c < 0x80)
            continue;
        int extra = 0;
        unsigned minst = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            minst = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            minst = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            minst = 0x10000;
        } else {
            return false;
        }
        unsigned v = c & (0x3Fu >> extra);
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            v = v << 6 | (*p & 0x3Fu);
        }
        if (v < minst || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
    }
    return true;
}

namespace {

bool godkand(const char* p, int maxDjup, std::vector<std::string_view>* namn, size_t kvar)
{
    if (p == nullptr || !giltigUtf8(p))
        return false;
    while (arBlank(*p))
        ++p;
    if (std::strncmp(p, "<?xml", 5) == 0 && (p = forbi(p + 2, "?>")) == nullptr)
        return false;
    if ((p = hoppaBlankt(p)) == nullptr || *p != '<')
        return false;
    bool oppnad = false;
    if ((p = starttagg(p, oppnad, namn, kvar)) == nullptr)
        return false;
    if (!oppnad)
        return true; // an empty root element

    int djup = 1;
    for (;;) {
        // Text up to the next '<'.
        while (*p != '<') {
            if (*p == '\0')
                return false;
            if (*p == '&') {
                if ((p = entitet(p)) == nullptr)
                    return false;
            } else {
                ++p;
            }
        }
        // p is at a '<' inside an element. Each construct is a part; a start tag counts its
        // own, with its attributes.
        const bool start = p[1] != '/' && p[1] != '!' && p[1] != '?';
        if (!start && !enDel(kvar))
            return false;
        if (p[1] == '/') {
            const char* g = std::strchr(p, '>');
            if (g == nullptr)
                return false;
            p = g + 1;
            if (--djup == 0)
                return true;
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            if ((p = forbi(p + 9, "]]>")) == nullptr)
                return false;
        } else if (std::strncmp(p, "<!--", 4) == 0) {
            if ((p = forbi(p + 4, "-->")) == nullptr)
                return false;
        } else if (p[1] == '?') {
            // The parser skips an instruction with the blanks before text, then steps back to
            // read the text from before it, and skips it again, for ever.
            return false;
        } else {
            if ((p = starttagg(p, oppnad, namn, kvar)) == nullptr)
                return false;
            if (oppnad && ++djup > maxDjup)
                return false;
        }
    }
}

} // namespace

bool xmlGodkand(const char* text, int maxDjup, std::vector<std::string_view>* namn, size_t maxDelar)
{
    if (!godkand(text, maxDjup, namn, maxDelar))
        return false;
    if (namn != nullptr) {
        std::sort(namn->begin(), namn->end());
        namn->erase(std::unique(namn->begin(), namn->end()), namn->end());
    }
    return true;
}

bool base64Godkand(const char* text, size_t size)
{
    if (text == nullptr)
        return false;
    const auto* nul = static_cast<const char*>(std::memchr(text, 0, size));
    const char* const slut = nul != nullptr ? nul : text + size;
    const char* p = text;
    uint64_t langd = 0;
    for (; p < slut && *p >= '0' && *p <= '9'; ++p) {
        langd = langd * 10 + uint64_t(*p - '0');
        if (langd > uint64_t(std::numeric_limits<int32_t>::max()))
            return false;
    }
    if (p == text || p == slut || *p != '.')
        return false;
    const size_t tecken = size_t(slut - ++p);
    // A state is tens of kilobytes: one look-up a character.
    static const auto alfabet = [] {
        std::array<uint8_t, 256> a{};
        for (const char c : std::string_view(".+ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
            a[uint8_t(c)] = 1;
        return a;
    }();
    const uint8_t* const tabell = alfabet.data();
    uint8_t alla = 1;
    for (; p < slut; ++p)
        alla &= tabell[uint8_t(*p)];
    if (alla == 0)
        return false;
    // Six bits a character; the length never beyond them, so no byte is made up.
    return langd * 8 <= uint64_t(tecken) * 6;
}

} // namespace tvinne::tillstand
