"""The code generator of the module: schema descriptions in, C++ out."""
