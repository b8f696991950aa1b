// Placeholder translation unit for an empty library.
