#pragma once
// XmlDocumentParser: the UI framework's parser of localization texts in XML:
//
//     <resources>
//       <string name="title">Größe</string>
//       <int name="lives">3</int>
//       <vector3 name="offset">0.1, 2, -3</vector3>
//       <string-array name="days"><item>Mon</item><item>Tue</item></string-array>
//     </resources>
//
// The root is "resources"; each entry's element name is its value's type and
// its "name" attribute the key; an element named after a type with "-array"
// holds "item" children and gives a std::vector of that type. Types and
// their text: string (as written), boolean (true/false, any case), sbyte,
// byte, short, ushort, int, uint, long, ulong (decimal integers in range),
// char (one character), float, double (invariant-culture numbers), decimal
// (digits with an optional point), datetime (yyyy-MM-dd, optionally
// followed by "T" or " " and HH:mm[:ss]), vector2/3/4 and rect (x, y, w, h)
// (numbers separated by commas, optionally in parentheses), color (#RRGGBB,
// #RRGGBBAA or four numbers 0 to 1) and version (2 to 4 dotted parts).
// Numbers never depend on the culture.
//
// A document with a DOCTYPE or an entity declaration is refused, so nothing
// is expanded and nothing outside the document is read; so is one larger
// than maxDocumentBytes. Errors: "The attribute of name is null." for an
// entry without a name, "The '<type>' is not supported." for an unknown
// type, and the reason for a malformed document or value.
//
// Threading: one parse at a time per parser; main thread.

#include <any>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/mvvm/i_document_parser.h"

namespace platform::mvvm {

class XmlDocumentParser : public IDocumentParser {
  public:
    LocalizedData Parse(std::string_view document, const CultureInfo& cultureInfo) override;

    // Whether a type name (without "-array") has a converter.
    static bool IsSupported(std::string_view typeName);
    // The value of a text of that type; raises std::runtime_error when the
    // text is no such value or the type is unknown.
    static std::any Convert(std::string_view typeName, std::string_view text);

    std::size_t maxDocumentBytes = 4u << 20;
};

}  // namespace platform::mvvm
