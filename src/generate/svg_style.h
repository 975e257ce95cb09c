// The style of a picture that stands alone: black lines and text on white.
// A page's style sheet gives the same to the pictures inside it, and may
// colour the kinds of box by their classes.
#pragma once

namespace kelt {

inline constexpr char kPictureStyle[] =
    "<style type=\"text/css\">"
    "line{stroke:#000;stroke-width:1.5;stroke-linecap:square}"
    // the size at which the common monospace fonts advance by one cell; the
    // blanks of a text count, as xml:space says to renderers of SVG 1.1
    "text{font-family:monospace;font-size:13.28px;fill:#000;white-space:pre}"
    // comments read as comments, set apart from the code
    ".nsd-comment{font-style:italic;fill:#505a66}"
    "</style>\n"
    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

inline constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

}  // namespace kelt
