#pragma once
// A callback library that any number of threads may call at once: it answers
// only xlAbort, with a logical the test sets, and counts the queries. Every
// other function number fails.

namespace stophost {

// What xlAbort answers from now on (to start with, FALSE).
void answerStop(bool stop);
// xlAbort queries answered so far.
long queries();

}  // namespace stophost
