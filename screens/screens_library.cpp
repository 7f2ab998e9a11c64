// The screens register themselves from their own files; this file only gives
// the library a first member while families are added.
namespace quenta_screens {
int LibraryAnchor = 0;
}
