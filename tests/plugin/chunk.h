#pragma once
// A saved state taken apart and put together again: the XML behind the "VC2!" header, the
// root's attributes and the PARAM children, edited as text the way a damaged or foreign file
// would differ.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace tvtest {

using Bytes = std::vector<uint8_t>;

inline std::string xmlAv(const Bytes& c)
{
    if (c.size() <= 9)
        return {};
    return std::string(reinterpret_cast<const char*>(c.data()) + 8, c.size() - 9);
}

// Header, length (the XML's size, as the framework writes it), the XML and the closing 0.
inline Bytes chunkAv(const std::string& xml)
{
    Bytes c{'V', 'C', '2', '!'};
    const auto n = uint32_t(xml.size());
    for (int i = 0; i < 4; ++i)
        c.push_back(uint8_t(n >> (8 * i)));
    c.insert(c.end(), xml.begin(), xml.end());
    c.push_back(0);
    return c;
}

inline std::string rotStart(const std::string& xml, size_t& start, size_t& slut)
{
    start = xml.find("<TVINNE");
    slut = xml.find('>', start);
    return xml.substr(start, slut - start);
}

// The root with attribute namn set to varde (replaced in place, or appended).
inline std::string medAttribut(std::string xml, const std::string& namn, const std::string& varde)
{
    size_t start = 0, slut = 0;
    std::string rot = rotStart(xml, start, slut);
    const bool tom = !rot.empty() && rot.back() == '/';
    if (tom)
        rot.pop_back();
    const std::regex re(" " + namn + "=\"[^\"]*\"");
    const std::string ny = " " + namn + "=\"" + varde + "\"";
    if (std::regex_search(rot, re))
        rot = std::regex_replace(rot, re, ny, std::regex_constants::format_first_only);
    else
        rot += ny;
    if (tom)
        rot += '/';
    return xml.replace(start, slut - start, rot);
}

inline std::string utanAttribut(std::string xml, const std::string& namn)
{
    size_t start = 0, slut = 0;
    const std::string rot = rotStart(xml, start, slut);
    return xml.replace(start, slut - start, std::regex_replace(rot, std::regex(" " + namn + "=\"[^\"]*\""), ""));
}

// The PARAM child of id with value text varde; an empty varde removes the child.
inline std::string medParam(const std::string& xml, const std::string& id, const std::string& varde)
{
    const std::regex re("<PARAM id=\"" + id + "\" value=\"[^\"]*\"/>");
    return std::regex_replace(xml, re, varde.empty() ? "" : "<PARAM id=\"" + id + "\" value=\"" + varde + "\"/>");
}

inline std::string utanParamMed(const std::string& xml, const std::string& idRegex)
{
    return std::regex_replace(xml, std::regex("<PARAM id=\"" + idRegex + "\" value=\"[^\"]*\"/>"), "");
}

// A memory text as the plug-in writes one, in the C locale.
inline std::string minneText(int32_t length, const float* v)
{
    std::string s = std::to_string(length);
    char b[64];
    for (int i = 0; i < 120; ++i) {
        std::snprintf(b, sizeof b, ",%.8f", double(v[i]));
        s += b;
    }
    return s;
}

} // namespace tvtest
