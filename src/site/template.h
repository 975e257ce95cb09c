// Pages from their templates: a piece of an asset with {{name}} marks,
// each replaced by a value that the caller made HTML.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace kelt {

using Fill = std::pair<std::string_view, std::string_view>;

// Appends tmpl to out with every {{name}} replaced by the value of that
// name; a name without a value stays empty.
void put_template(std::string& out, std::string_view tmpl, std::initializer_list<Fill> values);

// The piece of fragments.html between <!--{name}--> and the next <!--{/}-->;
// an unknown name ends the process, since the program and its assets
// disagree.
std::string_view fragment(std::string_view name);
// The same piece of another asset of fragments.
std::string_view fragment_in(std::string_view all, std::string_view name);

// The part of the page frame before {{body}} and the part behind it.
std::string_view page_before_body();
std::string_view page_after_body();

}  // namespace kelt
