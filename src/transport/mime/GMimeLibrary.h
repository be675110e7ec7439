#pragma once

namespace quorvel::transport {

// GMime keeps global tables (charsets, parser options) that must be set up once per process before the
// first message is read or written, and not concurrently.
class GMimeLibrary {
public:
    // Sets GMime up on the first call; later calls, from any thread, return at once.
    static void ensureInitialised();
};

} // namespace quorvel::transport
