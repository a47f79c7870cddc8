#pragma once

#include <boost/math/policies/policy.hpp>

namespace Tarvik {

// Boost.Math in double (no promotion to long double, which is slower and
// gains nothing here) and without exceptions: the arguments are finite.
using quietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::promote_double<false>>;

}  // namespace Tarvik
