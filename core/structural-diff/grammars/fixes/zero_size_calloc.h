/* Force-included into the Swift grammar's external scanner, which allocates its 4-byte
 * state with calloc(0, size) and then reads and writes it: a heap overflow on every file.
 * A zero count is taken as one element. */
#include <stdlib.h>
#define calloc(count, size) calloc((count) ? (count) : 1, (size))
