// The breadcrumb of a page: the site, each directory above the page, and
// the page itself (site > kernel > sched > core.c), each step a link.
#pragma once

#include <string>

namespace kelt {

// The page of the directory at dir ("kernel/sched"; "" is the site's root,
// whose page is the index).
std::string dir_page_of(const std::string& dir);

// The breadcrumb of the page of rel (a source's path, or a directory's when
// page is its dir_page_of), from a page that reaches the site's root by root.
void put_breadcrumb(std::string& out, const std::string& site, const std::string& rel,
                    const std::string& page, const std::string& root);

}  // namespace kelt
