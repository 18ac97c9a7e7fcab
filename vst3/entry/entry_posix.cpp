// Module entry and exit for Linux and macOS. (Not yet implemented.)
