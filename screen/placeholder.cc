// Keeps the library non-empty until the screen kit lands; remove then.
namespace bindery {}
