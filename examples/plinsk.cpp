#include <cstdio>
#include <cstdlib>

int main()
{
	std::printf("This is a line of text to output.\n");
	std::printf("And this is another ");
	std::printf("line of text.\n\n");
	std::printf("This is a third line.\n");

	// The writes are buffered and their results go unchecked, so a lost
	// line shows only here: in the error indicator, or when the rest is
	// flushed and the descriptor closed, which is when some file systems
	// report a failed write-back. A caller must not take it for success.
	if (std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::perror("plinsk: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
