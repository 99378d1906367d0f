// A stream read whole at once. Tests read job streams and logs thousands of
// times; a character at a time, in test code built without optimisation, that
// read costs more than printing the job.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vtest {

// What is left of the stream's buffer, as its bytes or as text. Like reading
// through stream iterators, it leaves the stream's state as it was: a file
// that did not open reads as nothing.
std::vector<std::uint8_t> ReadAllBytes(std::istream& in);
std::string ReadAllText(std::istream& in);

}  // namespace vtest
