// Boost.JSON's sources, compiled once: the Windows build uses the library header-only.
#include <boost/json/src.hpp>
