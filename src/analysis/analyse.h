// The source analysis: reads src_file and writes the complete workfile.
#pragma once

namespace kelt {

int src_analyse();

}  // namespace kelt
