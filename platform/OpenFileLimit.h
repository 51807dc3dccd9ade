#pragma once

// How many files the process may hold open. A run opens a handle for each folder it works in
// (kept in a cache while the run goes on) and holds the temporary files of the copies it makes
// ahead; under a low limit those would take every descriptor and the copies would fail with
// "too many open files". The process raises its own limit at start-up, and what keeps
// descriptors open takes only a share of the limit in force.
namespace OpenFileLimit {

// Raises the soft limit of open files to the hard limit, as servers and file managers do.
// Called once at start-up.
void raise();
// How many descriptors one cache or queue that keeps them open may hold: an eighth of the
// soft limit in force, at least 2 and at most `wanted`.
int share(int wanted);

} // namespace OpenFileLimit
