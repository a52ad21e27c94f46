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

	// A lost line shows only in the error indicator or at the close.
	if (std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::perror("tarvel: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
