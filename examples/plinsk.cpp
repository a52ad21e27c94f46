#include <cstdio>
#include <cstdlib>

int main()
{
	std::printf("This is a line of text to output.\n");
	std::printf("And this is another ");
	std::printf("line of text.\n\n");
	std::printf("This is a third line.\n");

	// The writes are buffered and their results go unchecked, so only
	// here does a lost line show: a caller must not take it for success.
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		std::perror("plinsk: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
