// Boost.Asio and Boost.Beast compiled once, for every unit of this library
// that includes them: the library defines BOOST_ASIO_SEPARATE_COMPILATION and
// BOOST_BEAST_SEPARATE_COMPILATION, so their headers only declare what is
// defined here (Boost's documented separate compilation).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
