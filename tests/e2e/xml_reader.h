// A small XML reader for the pictures kelt writes: checks that a document
// is well-formed and gives its elements with their attributes and text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelt::test {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;  // the character data directly inside, entities replaced
  int depth = 0;     // 0 for the root
};

struct XmlDocument {
  std::string declaration;  // the text of the <?xml ...?> declaration
  std::vector<XmlElement> elements;  // in document order
  std::string error;  // empty when the document is well-formed
};

// Reads a document: an XML declaration, one root element, elements with
// quoted attributes, character data with the predefined and numeric
// entities, all in UTF-8. Comments, CDATA and a document type are not
// expected and count as errors.
XmlDocument read_xml(const std::string& bytes);

// Attribute name of e as a number; throws std::runtime_error when it is
// missing.
long long attr_number(const XmlElement& e, const std::string& name);

}  // namespace kelt::test
