#include <cstdio>
#include <cstdlib>

int main()
{
	int index;

	index = 13;
	std::printf("The value of the index is %d\n", index);
	index = 27;
	std::printf("The value of the index is %d\n", index);
	index = 10;
	std::printf("The value of the index is %d\n", index);

	// The writes are buffered and their results go unchecked, so a lost
	// line shows only here: in the error indicator, or when the rest is
	// flushed and the descriptor closed, which is when some file systems
	// report a failed write-back. A caller must not take it for success.
	if (std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::perror("tarvel: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
